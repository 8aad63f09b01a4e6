// Deleting an experiment: its nine data files, its directory and its pointer file.
#ifndef FORGEBAY_AN_DELETE_EXPERIMENT_H
#define FORGEBAY_AN_DELETE_EXPERIMENT_H

#include <string>

class Experiment;

// The message to show: set and number in the analyzer's catalogue and the built-in text, or
// set 0 with the system's error text.
struct Delete_message {
  // Set 2: action texts; set 7: status messages.
  enum Number {
    CANNOT_DELETE_LOADED = 36, CANNOT_OPEN = 42, NO_MAGIC = 43, NO_VERSION = 44, NO_HOST = 45,
    NO_DIRECTORY = 46, NOT_AN_EXPERIMENT = 23, CLEAR = 1
  };
  enum Set { SYSTEM_ERROR = 0, ACTION_SET = 2, STATUS_SET = 7 };

  bool deleted = false;
  int set = SYSTEM_ERROR;
  int number = 0;
  std::string text;
};

// Deletes the experiment of the pointer file at path; loaded, when not null, is the experiment
// the window shows, which is refused however it is named.
Delete_message delete_experiment(const std::string& path, const Experiment* loaded);

#endif
