/* The callees of walk.c, in a unit of their own. */
int add(int a, int b)
{
    int s = a + b; /* @add */
    if (s > 100)
        s = 100;
    return s;
}

typedef int Count;

double scale(double v, Count n)
{
    double t = v * n; /* @scale_body */
    return t; /* @scale_return */
} /* @scale_end */
