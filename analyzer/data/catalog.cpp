/*
 * Makes labelled entries by duplicating a prototype, and saves or loads them as a file. The list
 * shows the entries while made_ owns them, so an entry taken off the list stays valid for its
 * holders. The prototype must be set before a lookup that finds nothing or a read of a file with
 * entries.
 */
#include "catalog.h"

#include <cstdint>

Catalogable* Catalog::lookup(const std::string& label) {
  for (Catalogable* e : entries)
    if (e->label && *e->label == label) return e;
  made_.push_back(prototype->duplicate());
  Catalogable* e = made_.back().get();
  e->label = label;
  entries.append(e);
  return e;
}

void Catalog::remove(const std::string& label) {
  for (int i = 0; i < entries.size(); i++)
    if (entries[i]->label && *entries[i]->label == label) {
      entries.remove(i);
      return;
    }
}

bool Catalog::read(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "r"), std::fclose);
  if (!f) return false;
  std::int32_t words[2];
  if (std::fread(words, sizeof words[0], 2, f.get()) != 2) return false;
  // Collected apart, so that a read error halfway leaves the catalogue as it was.
  std::vector<std::unique_ptr<Catalogable>> read_entries;
  for (std::int32_t i = 0; i < words[1]; i++) {
    read_entries.push_back(prototype->duplicate());
    read_entries.back()->label.reset();
    read_entries.back()->read(f.get());
    if (std::ferror(f.get())) return false;
  }
  for (auto& e : read_entries) {
    entries.append(e.get());
    made_.push_back(std::move(e));
  }
  return true;
}

bool Catalog::write(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const std::int32_t words[2] = {0, size()};
  bool ok = std::fwrite(words, sizeof words[0], 2, f) == 2;
  for (const Catalogable* e : entries) e->write(f);
  ok = !std::ferror(f) && ok;
  // Closing flushes buffered data, so a write error may show only here; it comes first in the
  // expression so that the stream is closed in either case.
  return std::fclose(f) == 0 && ok;
}
