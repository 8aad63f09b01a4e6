// Sets of samples of one experiment, and the experiment's catalogue of named sets.
#ifndef FORGEBAY_AN_SAMPLE_SEL_H
#define FORGEBAY_AN_SAMPLE_SEL_H

#include <memory>

#include "catalog.h"
#include "sample.h"
#include "vector.h"

class Sample_sel : public Catalogable {
 public:
  explicit Sample_sel(Experiment* exp) { experiment = exp; }
  std::unique_ptr<Catalogable> duplicate() const override;

  Vector<Sample> samples;   // ascending sample number, each at most once
};

class Sample_sel_catalog : public Catalog {
 public:
  explicit Sample_sel_catalog(Experiment* exp);

 private:
  Sample_sel prototype_sel_;
};

#endif
