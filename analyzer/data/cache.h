// Computed results and the per-experiment caches that keep them. A request carries the
// parameters of one computation; the cache returns an equal result it holds, or computes the
// request (sharing stored data of a similar result) and keeps it. Holders give results back
// with `done`; given-back results stay idle until wanted again or pushed out.
#ifndef FORGEBAY_AN_CACHE_H
#define FORGEBAY_AN_CACHE_H

#include <cstdint>
#include <memory>
#include <vector>

class Cache;
class Experiment;

class Cacheable {
 public:
  // Outcomes of a computation.
  enum Status {
    NO_PROFILE = 0,       // none of the selected samples carries profile data
    NEED_STACK = 1,       // the data need stack profiling
    NO_FILE = 2,          // a data file cannot be opened
    DAMAGED = 3,          // a record is damaged or inconsistent
    NO_SYMBOLS = 4,       // a load object's symbol tables cannot be read
    VALID = 7
  };

  virtual ~Cacheable() = default;

  virtual bool is_equal(const Cacheable& other) const = 0;
  virtual void compute() = 0;
  // Frees the stored data when the cache drops the result and nothing shares them.
  virtual void destroy() = 0;
  // A result that can share its stored data with a similar one overrides these three; by
  // default nothing is similar and nothing is shared.
  virtual bool is_similar(const Cacheable&) const { return false; }
  virtual void share(Cacheable&) {}
  // The cache drops the result while another still shares its data.
  virtual void release() {}

  // The holder gives the result back to its cache.
  void done();
  std::int32_t get_status() const { return status; }
  std::int32_t references() const { return refcount; }

  Cache* cache = nullptr;
  Experiment* experiment = nullptr;
  std::int32_t status = VALID;

 private:
  friend class Cache;
  std::int32_t refcount = 0;
};

class Cache {
 public:
  explicit Cache(int limit) : limit_(limit) {}
  Cache(Cache&&) = default;
  Cache& operator=(Cache&&) = default;

  int limit() const { return limit_; }
  // The result to use in place of the request, which the cache owns from now on.
  Cacheable* lookup(std::unique_ptr<Cacheable> request);
  void done(Cacheable* result);
  // Drops the idle results, newest first; results in use stay.
  void purge();
  // Moves every result into a cache of its own that nothing looks up again, so that holders
  // keep valid results; this cache is empty afterwards.
  std::unique_ptr<Cache> retire();

  int in_use_count() const { return static_cast<int>(in_use_.size()); }
  int idle_count() const { return static_cast<int>(idle_.size()); }

 private:
  // Destroys or releases v, which has left both lists.
  void drop(std::unique_ptr<Cacheable> v);

  std::vector<std::unique_ptr<Cacheable>> in_use_;
  std::vector<std::unique_ptr<Cacheable>> idle_;   // oldest first
  int limit_;
};

#endif
