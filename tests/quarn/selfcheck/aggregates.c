/* Structs and unions copied, passed and returned by value; nested aggregates and bit-fields. */
int printf(const char *, ...);

static int failures;

/* Reports and counts a failure but carries on, so one run shows every failing tag. */
static void check(int ok, int tag)
{
    if (!ok) {
        printf("aggregates: check %d failed\n", tag);
        failures++;
    }
}

struct point {
    int x, y;
};
struct odd {
    char c;
    short s;
    char tail[3];
};
struct big {
    double d;
    int v[9];
    struct point p;
};
union word {
    unsigned u;
    unsigned char b[4];
    float f;
};
struct flags {
    unsigned a : 3;
    signed b : 5;
    unsigned c : 1;
    /* The zero-width field closes the first unit after 9 bits, so d and e share a second one and
       the structure takes 8 bytes. */
    unsigned : 0;
    unsigned d : 12;
    int e : 7;
};

static struct point make(int x, int y)
{
    struct point p;
    p.x = x;
    p.y = y;
    return p;
}

static struct point add(struct point a, struct point b)
{
    /* Both parameters are copies, so the caller's points stay as they were. */
    a.x += b.x;
    a.y += b.y;
    return a;
}

static struct odd shift(struct odd o)
{
    o.c++;
    o.s = (short)(o.s * 2);
    o.tail[2] = 'z';
    return o;
}

static struct big scale(struct big b, int k)
{
    int i;
    b.d *= k;
    for (i = 0; i < 9; i++)
        b.v[i] *= k;
    /* Both products are computed from the old b.p before the result is assigned to it. */
    b.p = make(b.p.x * k, b.p.y * k);
    return b;
}

static union word flip(union word w)
{
    unsigned char t = w.b[0];
    /* The two end bytes change places, turning 0x11223344 into 0x44223311. */
    w.b[0] = w.b[3];
    w.b[3] = t;
    return w;
}

static int total(const struct big *b)
{
    int i, s = 0;
    for (i = 0; i < 9; i++)
        s += b->v[i];
    return s + b->p.x + b->p.y;
}

int main(void)
{
    struct point p = {1, 2}, q;
    struct odd o, r;
    struct big b, c;
    union word w;
    struct flags f;
    struct point ps[3];
    int i;

    q = p;
    q.x = 10;
    check(p.x == 1 && q.x == 10 && q.y == 2, 1);
    q = add(p, make(3, 4));
    /* p.x still being 1 shows that add changed its own copy. */
    check(q.x == 4 && q.y == 6 && p.x == 1, 2);
    check(add(make(1, 1), make(2, 2)).y == 3, 3);

    o.c = 'a';
    o.s = -300;
    o.tail[0] = 'x';
    o.tail[1] = 'y';
    o.tail[2] = 0;
    r = shift(o);
    /* The last test looks at the caller's o, whose tail must not show the 'z' stored in the copy. */
    check(r.c == 'b' && r.s == -600 && r.tail[0] == 'x' && r.tail[2] == 'z' && o.tail[2] == 0, 4);

    b.d = 1.25;
    for (i = 0; i < 9; i++)
        b.v[i] = i + 1;
    b.p = make(5, 6);
    c = scale(b, 3);
    check(c.d == 3.75 && c.v[8] == 27 && c.p.y == 18 && b.v[8] == 9, 5);
    /* 1 to 9 add up to 45, and tripled to 135; the scaled point adds 15 and 18. */
    check(total(&c) == 135 + 15 + 18 && total(&b) == 45 + 11, 6);

    w.u = 0x11223344u;
    /* Holds on a little-endian machine, where b[0] is the lowest byte. */
    check(w.b[0] == 0x44 && w.b[3] == 0x11, 7);
    w = flip(w);
    check(w.u == 0x44223311u, 8);
    w.f = 1.0f;
    /* The IEEE single-precision pattern of 1.0, read through the other member. */
    check(w.u == 0x3f800000u, 9);

    /* 9 is binary 1001, and the low three bits leave 1. */
    f.a = 9;                   /* keeps 3 bits */
    f.b = -3;
    f.c = 1;
    f.d = 4095;
    f.e = -64;
    check(f.a == 1 && f.b == -3 && f.c == 1 && f.d == 4095 && f.e == -64, 10);
    /* -3 + 20 = 17, and 17 - 32 = -15. */
    f.b += 20;                 /* 17 does not fit in 5 signed bits */
    check(f.b == -15, 11);
    /* 4095 + 1 wraps to 0 in 12 bits, and the carry must not reach e next to it. */
    f.d++;
    check(f.d == 0 && f.a == 1 && f.e == -64, 12);
    check(sizeof(struct flags) == 8, 13);

    for (i = 0; i < 3; i++)
        ps[i] = make(i, -i);
    /* Copies one element over another; ps[1] between them must stay unchanged. */
    ps[0] = ps[2];
    check(ps[0].x == 2 && ps[0].y == -2 && ps[1].x == 1, 14);
    /* c takes byte 0, s bytes 2 and 3, tail bytes 4 to 6, and one byte of padding keeps the size a
       multiple of 2. */
    check(sizeof(struct odd) == 8 && sizeof(union word) == 4, 15);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}
