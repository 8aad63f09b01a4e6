// The page maps of one sample's working-set data: a page header, the maps with their page
// state bytes, and a table of name offsets (one 32-bit word per map) from the extent's extra
// word to its end.
#ifndef FORGEBAY_AN_WORKING_SET_H
#define FORGEBAY_AN_WORKING_SET_H

#include <cstdint>
#include <functional>

class Experiment;
class PageMap;
class Sample;

// Page state bits.
enum Page_state { PAGE_MODIFIED = 1, PAGE_REFERENCED = 2, PAGE_HWMAPPED = 4 };

// Calls fn with every page map of the sample and its name offset; false when the data are
// damaged or fn returns false. The caller holds the working-set window.
bool for_each_page_map(Experiment& e, const Sample& s,
                       const std::function<bool(const PageMap& map, std::uint32_t name)>& fn);

#endif
