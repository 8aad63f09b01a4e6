// A list of named entries made from a prototype.
#ifndef FORGEBAY_AN_CATALOG_H
#define FORGEBAY_AN_CATALOG_H

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vector.h"

class Catalog;
class Experiment;

class Catalogable {
 public:
  virtual ~Catalogable() = default;
  // The entry's own record in a catalogue file.
  virtual void read(std::FILE* stream) = 0;
  virtual void write(std::FILE* stream) const = 0;
  virtual std::unique_ptr<Catalogable> duplicate() const = 0;

  const char* get_label() const { return label ? label->c_str() : nullptr; }
  void set_label(const std::string& text) { label = text; }

  Experiment* experiment = nullptr;
  Catalog* owner = nullptr;
  std::optional<std::string> label;
};

class Catalog {
 public:
  virtual ~Catalog() = default;

  // The entry with that label, or a new duplicate of the prototype carrying it.
  Catalogable* lookup(const std::string& label);
  // Takes the entry out of the list; it lives on until the catalogue goes.
  void remove(const std::string& label);
  int size() const { return entries.size(); }
  Catalogable* fetch(int index) const { return entries.fetch(index); }
  // The file: a zero word, the entry count (host words), each entry's record. read appends
  // unlabelled duplicates of the prototype, each filled from its record; both return false
  // when the file cannot be opened, read or written (read then adds nothing).
  bool read(const std::string& path);
  bool write(const std::string& path) const;

  Experiment* experiment = nullptr;
  Catalogable* prototype = nullptr;

 protected:
  Vector<Catalogable> entries;
  std::vector<std::unique_ptr<Catalogable>> made_;
};

#endif
