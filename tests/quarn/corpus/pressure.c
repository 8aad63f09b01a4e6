/* many live values at once: doubles, ints, and calls inside expressions */
int printf(const char *, ...);

int id(int x) { return x; }
double half(double x) { return x / 2; }

int main(void)
{
    double a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, k = 9;
    int i1 = 1, i2 = 2, i3 = 3, i4 = 4, i5 = 5, i6 = 6, i7 = 7, i8 = 8, i9 = 9;
    /* 21 - 165 / 9 + 362880 keeps its fraction here, about 362882.67. */
    double r = (a + b) * (c + d) - (e + f) * (g + h) / k + a * b * c * d * e * f * g * h * k;
    /* The same formula in int truncates 165 / 9 to 18, giving 362883. */
    int s = (i1 + i2) * (i3 + i4) - (i5 + i6) * (i7 + i8) / i9 + i1 * i2 * i3 * i4 * i5 * i6 * i7 * i8 * i9;
    /* 1 + 2 * (3 + 4) - 11 = 4, with earlier results held across later calls. */
    int t = id(i1) + id(i2) * (id(i3) + i4) - id(id(i5) + i6);
    /* 0.5 + 1 * 5.5 - 4.25 = 1.75. */
    double w = half(a) + half(b) * (half(c) + d) - half(half(e) + f);
    printf("%g %d %d %g\n", r, s, t, w);
    return 0;
}
