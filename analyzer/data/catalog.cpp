#include "catalog.h"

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
