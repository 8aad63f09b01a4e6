// The first page of s-files, the part the quick unchanged check compares. A batch of names
// read from a file-list program has the pages of both its s-files read ahead by a few threads
// while the batch before it is decided; the check then takes each page once, in its own
// order, and reads any other itself.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

long wsk_page_size();

// The first page of FD into PAGE, wsk_page_size() bytes; *GOT: the bytes there were, followed
// by a 0 when the page is not full (no compare of two pages goes past it). No fstat: a short
// read is the end of the file, and an empty file reads nothing.
bool wsk_read_first_page(int fd, unsigned char *page, std::size_t *got);

class Wsk_head_pages {
public:
    struct Request {
        std::string source_path, destination_path;  // relative to the roots; empty: none
    };
    Wsk_head_pages() = default;
    Wsk_head_pages(const Wsk_head_pages &) = delete;
    Wsk_head_pages &operator=(const Wsk_head_pages &) = delete;
    ~Wsk_head_pages() { stop(); }

    // Starts reading the pages of REQUESTS, relative to SOURCE_ROOT and DESTINATION_ROOT, in
    // the background, forgetting any not taken before. A file that cannot be opened or read
    // is left out. The readers started by the first batch serve the later ones until stop.
    void start(int source_root, int destination_root, std::vector<Request> requests);
    // Until the pages started are read; they can then be taken.
    void wait();
    // The page of PATH of the source (SOURCE) or destination, once, valid until the next
    // start or clear; null when none was read.
    const unsigned char *take(bool source, const std::string &path, std::size_t *got);
    // Whether the s-file PATH of the source (SOURCE) or destination, or with PFILE its p-file,
    // exists, as the readers found it: 1 or 0, -1 when they do not know (no page of PATH).
    int exists(bool source, const std::string &path, bool pfile) const;
    // Until the pages started are read, then forgets them.
    void clear();
    // clear, then the readers end and are joined.
    void stop();

private:
    void read(unsigned first, unsigned step);
    // A reader's loop: its share (FIRST, every STEP-th request) of each batch started after
    // batch SERVED.
    void serve(unsigned first, unsigned step, unsigned served);
    void start_readers(unsigned count);

    int roots_[2] = {-1, -1};
    std::vector<Request> requests_;
    std::vector<std::thread> readers_;
    std::vector<unsigned> own_shares_;  // the shares of readers that could not be started
    unsigned shares_ = 0;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    unsigned batch_ = 0;  // counts the batches started
    unsigned busy_ = 0;   // readers still reading the current batch
    bool stopping_ = false;
    bool collected_ = true;  // the current batch's pages are in pages_ (or there are none)
    // Two pages a request, the source's and the destination's; left unset, so that their
    // memory is first touched by the readers.
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t buffer_pages_ = 0;
    std::vector<std::size_t> got_;       // bytes read into each page
    std::vector<char> ok_;               // whether each page was read
    std::vector<signed char> pfile_;     // beside a page read: its p-file there (1), not (0), unknown (-1)
    std::unordered_map<std::string, std::size_t> pages_[2];  // path to page: the source's, the destination's
};
