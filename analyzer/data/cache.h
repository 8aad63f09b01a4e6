// A cache of computed results of one kind, kept per experiment.
#ifndef FORGEBAY_AN_CACHE_H
#define FORGEBAY_AN_CACHE_H

class Cache {
 public:
  explicit Cache(int limit) : limit_(limit) {}
  int limit() const { return limit_; }

 private:
  int limit_;
};

#endif
