/* The count exceeds int's width, so C leaves the result undefined. */
int f(int x) { return x << 256; }
