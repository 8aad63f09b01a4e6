// an_write_experiment DIR NAME [VERSION]: writes the test experiment t1 of the given version
// (default 4) as DIR/NAME.er and its directory DIR/NAME.exp.
#include <cstdlib>
#include <string>

#include "exp_fixture.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  fixture::Experiment_files e = fixture::t1(argc > 3 ? std::atoi(argv[3]) : 4);
  const std::string word = std::string(argv[2]) + ".exp";
  e.pointer = fixture::pointer_file(argc > 3 ? std::atoi(argv[3]) : 4, "host", word);
  fixture::write_experiment(argv[1], e, argv[2], word);
}
