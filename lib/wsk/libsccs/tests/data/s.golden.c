h24153
s 00001/00000/00004
d D 1.3 99/01/04 17:45:12 bob 3 2
c Comment with a byte above 127
e
s 00001/00001/00003
d D 1.2 98/12/17 09:00:00 ann 2 1
c Return 1 instead of 0
c so callers see a failure
e
s 00004/00000/00000
d D 1.1 98/12/16 10:20:30 ann 1 0
c Initial version of golden.c
e
u
U
f e 0
t
T
I 1
int main()
{
D 2
    return 0;
E 2
I 2
I 3
    /* café */
E 3
    return 1;
E 2
}
E 1
