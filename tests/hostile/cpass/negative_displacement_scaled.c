/* An index whose displacement is negative, folded into a scaled address. */
int a[10];
int f(int i) { return a[i - 1]; }
int g(int i) { return (i - 1) << 2; }
int h(int *p, int i) { return p[i - 3]; }
