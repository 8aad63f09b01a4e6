// The pointer file of an experiment: a magic word, then as text the version, the recording
// host and the experiment directory (absolute, or relative to the pointer file's directory).
#ifndef FORGEBAY_AN_POINTER_FILE_H
#define FORGEBAY_AN_POINTER_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

struct Pointer_file {
  // How far reading got: the first field that could not be read, or COMPLETE.
  enum Stage { NO_MAGIC, NO_VERSION, NO_HOST, NO_DIRECTORY, COMPLETE };

  std::uint32_t magic = 0;
  int version = 0;
  std::string host;        // at most 256 characters
  std::string directory;   // at most 1023 characters
};

Pointer_file::Stage read_pointer_file(std::FILE* f, Pointer_file& out);

// The experiment directory named by the word of the pointer file at path; false when the
// current directory cannot be read.
bool experiment_directory(const std::string& path, const std::string& word, std::string* dir);

#endif
