// The first page of s-files, the part the quick unchanged check compares. A batch of names
// read from a file-list program has the pages of both its s-files read ahead by a few threads;
// the check then takes each page once, in its own order, and reads any other itself.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

long wsk_page_size();

// The first page of FD into PAGE, wsk_page_size() bytes (bytes past the end read as 0);
// *GOT: the bytes there were. No fstat: a short read is the end of the file, and an empty
// file reads nothing.
bool wsk_read_first_page(int fd, unsigned char *page, std::size_t *got);

class Wsk_head_pages {
public:
    struct Request {
        std::string source_path, destination_path;  // relative to the roots; empty: none
    };
    // Reads the pages of REQUESTS, relative to SOURCE_ROOT and DESTINATION_ROOT, forgetting
    // any not taken before. A file that cannot be opened or read is left out.
    void read_ahead(int source_root, int destination_root, const std::vector<Request> &requests);
    // The page of PATH of the source (SOURCE) or destination, once, valid until the next
    // read_ahead or clear; null when none was read.
    const unsigned char *take(bool source, const std::string &path, std::size_t *got);
    void clear();

private:
    std::vector<unsigned char> buffer_;      // two pages a request: the source's, the destination's
    std::vector<std::size_t> got_;           // bytes read into each page
    std::unordered_map<std::string, std::size_t> pages_[2];  // path to page: the source's, the destination's
};
