#include "sample_sel.h"

std::unique_ptr<Catalogable> Sample_sel::duplicate() const {
  auto s = std::make_unique<Sample_sel>(experiment);
  s->owner = owner;
  s->samples = samples.copy();
  return s;
}

Sample_sel_catalog::Sample_sel_catalog(Experiment* exp) : prototype_sel_(exp) {
  experiment = exp;
  prototype_sel_.set_label("<No name>");
  prototype_sel_.owner = this;
  prototype = &prototype_sel_;
}
