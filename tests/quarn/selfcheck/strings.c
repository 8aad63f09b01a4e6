/* Strings: literals, escapes, arrays initialised from them, copies and comparisons written
   here, and characters read through pointers. */
int printf(const char *, ...);

static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("strings: check %d failed\n", tag);
        failures++;
    }
}

static unsigned length(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned)(p - s);
}

static char *copy(char *to, const char *from)
{
    char *t = to;
    /* The test follows the assignment, so the terminator is copied too; the caller must provide
       room for it. */
    while ((*t++ = *from++) != 0)
        ;
    return to;
}

static int compare(const char *a, const char *b)
{
    /* Checking *a alone is enough: if b ends first, its zero differs from *a and stops the loop. */
    while (*a && *a == *b)
        a++, b++;
    /* Unsigned values keep "\377" (255) above "a" (97) even where plain char is signed. */
    return (unsigned char)*a - (unsigned char)*b;
}

static const char *words[] = {"alpha", "beta", "", "gamma"};
static char greeting[16] = "hello";
/* An octal escape stops at the first non-octal character, so \0x is a zero byte followed by 'x'.
   The zero inside does not shorten the array: 15 characters and the terminator make 16. */
static const char escapes[] = "\t\n\\\"\'\a\b\f\v\r\0x\101\x42\177";

int main(void)
{
    char buf[32];
    char *p;
    int i, n;

    check(length("") == 0 && length("abc") == 3 && length(words[3]) == 5, 1);
    check(sizeof "abc" == 4 && sizeof greeting == 16 && greeting[5] == 0 && greeting[15] == 0, 2);
    copy(buf, "forge");
    /* Starts on the terminator of "forge" at index 5 and overwrites it, joining the two words. */
    copy(buf + length(buf), "bay");
    check(compare(buf, "forgebay") == 0 && compare(buf, "forgebax") > 0 && compare("a", "ab") < 0, 3);
    check(compare("\377", "a") > 0, 4);
    check(escapes[0] == 9 && escapes[1] == 10 && escapes[2] == '\\' && escapes[3] == '"' && escapes[4] == 39 &&
              escapes[5] == 7 && escapes[6] == 8 && escapes[7] == 12 && escapes[8] == 11 && escapes[9] == 13,
          5);
    check(escapes[10] == 0 && escapes[11] == 'x' && escapes[12] == 'A' && escapes[13] == 'B' &&
              escapes[14] == 127 && sizeof escapes == 16,
          6);
    /* The lengths are 5, 4, 0 and 5; the empty word adds nothing. */
    for (i = 0, n = 0; i < 4; i++)
        n += length(words[i]);
    check(n == 14 && words[2][0] == 0, 7);
    /* greeting is a writable array initialised from the literal, so this store changes only the
       array. */
    greeting[0] = 'j';
    check(compare(greeting, "jello") == 0, 8);
    p = "literal" + 3;
    check(*p == 'e' && p[3] == 'l' && "xyz"[1] == 'y', 9);
    check(compare("con" "cat" "enated", "concatenated") == 0, 10);
    /* Changes buf in place, 'f' becoming 'F'; the range test relies on contiguous letters, as in
       ASCII. */
    for (p = buf; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
    check(compare(buf, "FORGEBAY") == 0, 11);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}
