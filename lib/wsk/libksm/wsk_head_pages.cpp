/*
 * Reads the first page of pairs of s-files ahead of their use, with a small set of threads that
 * live across batches. start fills the request and result vectors while no reader is busy, then
 * publishes the batch by raising a counter under the mutex; the readers work through disjoint
 * shares without the lock. wait blocks until the busy count is zero and indexes the pages by path,
 * so take and exists find nothing before it has run. clear also waits for the readers, which is
 * what makes the vectors free to change again.
 */
#include "wsk_head_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "wsk_file.h"

namespace {

// Fewer names than this are read by the check itself: threads would cost more than they save.
constexpr std::size_t min_batch = 32;
constexpr unsigned max_readers = 4;

bool read_one(int root, const std::string &path, unsigned char *page, std::size_t *got)
{
    if (path.empty())
        return false;
    int fd = wsk_open_regular_at(root, path.c_str(), O_RDONLY, true);
    if (fd < 0)
        return false;
    const bool ok = wsk_read_first_page(fd, page, got);
    ::close(fd);
    return ok;
}

// Whether the p-file beside the s-file PATH is there: 1, 0, or -1 when that cannot be told.
signed char pfile_there(int root, const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Only a name beginning with "s." has a p-file to look for: "SCCS/s.a.c" gives "SCCS/p.a.c".
    if (path.compare(base, 2, "s.") != 0)
        return -1;
    std::string pfile = path;
    pfile[base] = 'p';
    struct stat st;
    if (::fstatat(root, pfile.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return 1;
    // Only these two errors prove absence; any other, such as a refused search of the directory,
    // leaves the answer unknown.
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

}  // namespace

long wsk_page_size()
{
    static long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? size : 4096;
}

bool wsk_read_first_page(int fd, unsigned char *page, std::size_t *got)
{
    const std::size_t size = static_cast<std::size_t>(wsk_page_size());
    *got = 0;
    while (*got < size) {
        const std::size_t want = size - *got;
        ssize_t n = ::pread(fd, page + *got, want, static_cast<off_t>(*got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        *got += static_cast<std::size_t>(n);
        // Stopping here saves the further read that would return 0 at the end of the file.
        if (static_cast<std::size_t>(n) < want)
            break;
    }
    if (*got < size)
        page[*got] = 0;
    return true;
}

void Wsk_head_pages::start(int source_root, int destination_root, std::vector<Request> requests)
{
    clear();
    if (source_root < 0 || destination_root < 0 || requests.size() < min_batch)
        return;
    // hardware_concurrency may return 0 when it cannot tell, which also means no reading ahead.
    const unsigned readers = std::min(max_readers, std::thread::hardware_concurrency());
    if (readers < 2)
        return;
    roots_[0] = source_root;
    roots_[1] = destination_root;
    requests_ = std::move(requests);
    const std::size_t pages = requests_.size() * 2;
    const std::size_t size = static_cast<std::size_t>(wsk_page_size());
    // The buffer only grows, so a smaller later batch reuses it; 40 requests need 80 pages.
    if (buffer_pages_ < pages) {
        buffer_.reset(new unsigned char[pages * size]);
        buffer_pages_ = pages;
    }
    got_.assign(pages, 0);
    ok_.assign(pages, 0);
    pfile_.assign(pages, -1);
    // Must come before the batch count is raised: new readers are given the old count as already
    // served, and so see this batch as new.
    if (shares_ == 0)
        start_readers(readers);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++batch_;
        busy_ = static_cast<unsigned>(readers_.size());
        collected_ = false;
    }
    work_.notify_all();
    // Shares without a thread are read here by the caller, so they are complete before start
    // returns and are not part of the busy count.
    for (unsigned share : own_shares_)
        read(share, shares_);
}

void Wsk_head_pages::start_readers(unsigned count)
{
    shares_ = count;
    for (unsigned r = 0; r < count; ++r) {
        try {
            readers_.emplace_back(&Wsk_head_pages::serve, this, r, count, batch_);
        } catch (const std::system_error &) {
            own_shares_.push_back(r);
        }
    }
}

void Wsk_head_pages::serve(unsigned first, unsigned step, unsigned served)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing counts rather than relying on the notification means a reader that was not yet
        // waiting still finds the batch.
        work_.wait(lock, [&] { return stopping_ || batch_ != served; });
        if (stopping_)
            return;
        served = batch_;
        lock.unlock();
        read(first, step);
        lock.lock();
        if (--busy_ == 0)
            done_.notify_all();
    }
}

void Wsk_head_pages::read(unsigned first, unsigned step)
{
    const std::size_t size = static_cast<std::size_t>(wsk_page_size());
    // With a step of 4, share 1 reads requests 1, 5, 9 and so on; request 5 fills pages 10 and 11.
    // No two shares write the same element, so no lock is needed.
    for (std::size_t i = first; i < requests_.size(); i += step)
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t page = 2 * i + side;
            const std::string &path = side ? requests_[i].destination_path : requests_[i].source_path;
            ok_[page] = read_one(roots_[side], path, &buffer_[page * size], &got_[page]);
            if (ok_[page])
                pfile_[page] = pfile_there(roots_[side], path);
        }
}

void Wsk_head_pages::wait()
{
    if (collected_)
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
    }
    collected_ = true;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        // A path requested twice keeps the page of its first request, as emplace does not replace
        // an entry.
        if (ok_[2 * i])
            pages_[0].emplace(requests_[i].source_path, 2 * i);
        if (ok_[2 * i + 1])
            pages_[1].emplace(requests_[i].destination_path, 2 * i + 1);
    }
}

const unsigned char *Wsk_head_pages::take(bool source, const std::string &path, std::size_t *got)
{
    auto &pages = pages_[source ? 0 : 1];
    auto it = pages.find(path);
    if (it == pages.end())
        return nullptr;
    const std::size_t page = it->second;
    // Once taken, the path is unknown to exists as well, so that has to be asked first.
    pages.erase(it);
    *got = got_[page];
    return &buffer_[page * static_cast<std::size_t>(wsk_page_size())];
}

int Wsk_head_pages::exists(bool source, const std::string &path, bool pfile) const
{
    const auto &pages = pages_[source ? 0 : 1];
    auto it = pages.find(path);
    if (it == pages.end())
        return -1;
    return pfile ? pfile_[it->second] : 1;
}

void Wsk_head_pages::clear()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
    }
    collected_ = true;
    requests_.clear();
    for (auto &pages : pages_)
        pages.clear();
}

void Wsk_head_pages::stop()
{
    clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread &t : readers_)
        t.join();
    readers_.clear();
    own_shares_.clear();
    // With no shares left, a later start creates readers anew.
    shares_ = 0;
    stopping_ = false;
}
