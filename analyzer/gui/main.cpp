// analyzer [toolkit options] [experiment pointer file]
#include "an_startup.h"

int main(int argc, char** argv) {
  XtAppContext app = analyzer_start(argc, argv);
  XtAppMainLoop(app);
}
