/*
 * Walks the page maps of one sample in step with the table of name offsets at the end of its
 * extent and hands each pair to the callback. The table is copied out first because the same
 * window is then bound to the maps. The walk ends at the first map that fails a check, so the
 * callback may already have seen earlier maps when the result is false.
 */
#include "working_set.h"

#include <cstring>
#include <vector>

#include "experiment.h"

bool for_each_page_map(Experiment& e, const Sample& s,
                       const std::function<bool(const PageMap&, std::uint32_t)>& fn) {
  const Span extent = s.extents[Sample::WORKING_SET];
  // A sample without data is a success with no calls.
  if (extent.length == 0) return true;
  std::uint32_t end;
  if (!span_end(extent, &end) || extent.extra < extent.offset || extent.extra > end) return false;
  Data_window& w = e.window(Experiment::WORKING_SET);
  const std::uint32_t maps_end = extent.extra;
  const PageHdr* hdr = e.page_hdr_layout->bind(
      w.bind(Span{extent.offset, maps_end - extent.offset}), maps_end - extent.offset);
  if (!hdr) return false;
  const std::int64_t count = hdr->map_count;
  const std::uint32_t table_words = (end - maps_end) / 4;
  // Limits the count by the room in the table before memory is allocated for it.
  if (count < 0 || count > table_words) return false;
  std::vector<std::uint32_t> names(static_cast<std::size_t>(count));
  if (count > 0) {
    const unsigned char* table = w.bind(Span{maps_end, end - maps_end});
    if (!table) return false;
    std::memcpy(names.data(), table, names.size() * 4);
  }
  Span cursor{extent.offset + hdr->length, maps_end - extent.offset - hdr->length};
  PageMap& layout = *e.page_map_layout;
  for (std::uint32_t name : names) {
    const PageMap* m = layout.bind(w.bind(cursor), cursor.length);
    if (!m || m->page_size != static_cast<std::uint32_t>(e.pagesize)) return false;
    const std::uint64_t align = layout.pageDataAlign();
    if (m->page_count > cursor.length) return false;
    // The state bytes are padded to the alignment: 13 pages with an alignment of 8 take 16 bytes
    // after the map's header.
    const std::uint64_t on_file = m->length + (m->page_count + align - 1) / align * align;
    if (on_file > cursor.length) return false;
    if (!fn(*m, name)) return false;
    // Offset and length move together, so the cursor still ends where the name table starts.
    cursor.offset += static_cast<std::uint32_t>(on_file);
    cursor.length -= static_cast<std::uint32_t>(on_file);
  }
  return true;
}
