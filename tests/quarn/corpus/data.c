/* file and function statics, commons, strings, arrays, nested structures, unions, bit-fields */
int printf(const char *, ...);

static int file_static = 3;
/* Without an initialiser this is a tentative definition, so it holds zero until main stores 40. */
int common_int;
char text[] = "hello";
const char *message = "world";
int table[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
struct inner { char c; double d; };
struct outer { short s; struct inner in[2]; char t; } o = {1, {{'a', 2.0}, {'b', 3.0}}, 'z'};
union u { int i; unsigned char b[4]; } un;
struct bits { unsigned a : 3; signed int b : 5; unsigned c : 12; signed int d : 8; } bf = {5, 3, 1000, 100};

int counter(void)
{
    static int calls;
    return ++calls;
}

int main(void)
{
    int i, sum = 0;
    common_int = 40;
    /* Takes the element right of the diagonal in each row, 2 + 7 + 12 = 21. */
    for (i = 0; i < 3; i++)
        sum += table[i][i + 1];
    /* This result of 1 is dropped, and the call inside printf then gives 2. */
    counter();
    un.i = 0x01020304;
    printf("%d %d %s %s %d %d\n", file_static, common_int, text, message, sum, counter());
    printf("%d %c %g %c %g %c\n", o.s, o.in[0].c, o.in[0].d, o.in[1].c, o.in[1].d, o.t);
    /* On a little-endian machine the lowest byte comes first, giving 4 and 1. */
    printf("%d %d\n", un.b[0], un.b[3]);
    printf("%u %d %u %d\n", bf.a, bf.b, bf.c, bf.d);
    bf.a = 6;
    /* Five signed bits hold -16 to 15. */
    bf.b = -9;
    bf.c = 4095;
    bf.d = 77;
    printf("%u %d %u %d\n", bf.a, bf.b, bf.c, bf.d);
    return 0;
}
