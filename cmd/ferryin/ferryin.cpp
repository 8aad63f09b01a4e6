// ferryin: brings the changes of a parent workspace into a child.
#include "wsk_ferryin.h"
#include "wsk_trans_main.h"

int main(int argc, char **argv) { return wsk_transaction_main<Wsk_ferryin>(argc, argv, "ferryin"); }
