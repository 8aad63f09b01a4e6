/*
 * Prints the working set as a map of 64 KB rows, as a property list by page or by segment, or as
 * bare page counts for the summary. data_dump checks the page size, passes the items through an
 * Overlap_filter and hands the accepted ones to a Map_writer or to one of the property functions.
 * The map is written strictly forward, so filter and writer both rely on items arriving in
 * ascending address order.
 */
#include "analyzer_cat.h"
#include "pf_displays.h"

namespace {

const char* report_text(int number) { return an_text(an_set_reports, number); }

constexpr std::uint64_t row_size = 65536;
constexpr std::int32_t smallest_page = 4096;

// The divisions in data_dump and Map_writer need this range: a larger page would give zero columns
// per row, a smaller one a zero heading step.
bool page_size_usable(std::int32_t p) { return p >= smallest_page && p <= std::int32_t(row_size); }

// Works by remainder, so 0x12345 with 4 KB pages becomes 0x12000.
std::uint64_t page_aligned(std::uint64_t a, std::uint64_t page) { return a - a % page; }

// Leaves out items that start inside the pages of the last accepted one.
class Overlap_filter {
 public:
  // With 4 KB pages, an item of 3 pages at 0x1000 ends at 0x4000. One at 0x3800 is then rounded
  // down to 0x3000 and refused, while one at 0x4000 is accepted. An item of no pages is accepted
  // and blocks nothing at its own address.
  explicit Overlap_filter(std::uint64_t page) : page_(page) {}
  bool accept(const Page_data::Pg_item& item) {
    const std::uint64_t start = page_aligned(item.base, page_);
    if (any_ && start < end_) return false;
    any_ = true;
    end_ = start + static_cast<std::uint64_t>(std::max(item.size(), 0)) * page_;
    return true;
  }

 private:
  std::uint64_t page_;
  std::uint64_t end_ = 0;
  bool any_ = false;
};

char convert2char(std::int16_t state) {
  switch (state) {
    case 0: return 'U';
    case 1: return 'R';
    case 2: return 'W';
    default: return 'X';
  }
}

}  // namespace

// The grid of the page map: C cells of three characters per 64 KB row.
class pf_print_pages::Map_writer {
 public:
  // Needs a page size that passed page_size_usable, since columns_ is used as a divisor.
  Map_writer(pf_print_pages& report, std::uint64_t page, int width)
      : r_(report), page_(page), columns_(row_size / page), width_(width) {}

  // Continues the current row or starts a new one, then writes full rows and a tail. With 4 KB
  // pages (16 columns), a first item of 20 pages at 0x1E000 starts in row 1 at column 14: 14
  // blanks and 2 cells, then 16 cells in row 2 and 2 in row 3. That leaves column_ at 2 and
  // last_row_ at 3, where an item further along row 3 carries on.
  void place(const Page_data::Pg_item& item) {
    const std::uint64_t count = static_cast<std::uint64_t>(item.size());
    // Without this, count - 1 below would wrap around for an empty item.
    if (count == 0) return;
    std::uint64_t address = page_aligned(item.base, page_);
    const std::uint64_t row = address / row_size;
    bool new_row = !placed_;
    // A gap of at least one whole row is shown as an empty line.
    if (placed_ && row > last_row_ + 1) {
      r_.put("\n");
      column_ = 0;
      new_row = true;
    } else if (placed_ && row == last_row_ + 1) {
      column_ = 0;
      new_row = true;
    }
    const std::uint64_t first_column = (address / page_) % columns_;
    std::uint64_t written = 0;
    // Skipped when the item begins exactly at the start of a new row, because the loops below
    // label such rows themselves.
    if (!(first_column == 0 && new_row)) {
      if (new_row) label(address);
      // column_ is the next free column, so blanks are written only from there up to the item's
      // first page.
      for (; column_ < columns_ && written < count; column_++) {
        if (column_ < first_column)
          r_.put("   ");
        else
          cell(item, written++, count);
      }
      address += written * page_;
      column_ %= columns_;
    }
    if (written < count) {
      const std::uint64_t remaining = count - written;
      for (std::uint64_t k = 0; k < remaining / columns_; k++) {
        label(address);
        for (std::uint64_t c = 0; c < columns_; c++) cell(item, written++, count);
        address += columns_ * page_;
      }
      if (remaining % columns_) {
        label(address);
        while (written < count) cell(item, written++, count);
      }
      column_ = remaining % columns_;
    }
    placed_ = true;
    // Uses the item's last page, not its end address: an item that fills its row exactly must not
    // count as reaching the next one.
    last_row_ = (page_aligned(item.base, page_) + (count - 1) * page_) / row_size;
  }

 private:
  void label(std::uint64_t address) {
    // A row covers four hex digits of address, so the row number needs four digits fewer than a
    // full address.
    r_.print("\n\t\t%0*llX__00 ", width_ - 4,
             static_cast<unsigned long long>(address / row_size));
  }
  // Every form is three characters wide to keep the columns in line. k counts through the whole
  // item and not the row, so an item of 3 pages reads "[* ", " * ", " *]" even when it wraps, and
  // a single page "[*]".
  void cell(const Page_data::Pg_item& item, std::uint64_t k, std::uint64_t count) {
    if (r_.unit_ == pf_print_args::PAGE) {
      r_.print(" %c ", convert2char(item.value(static_cast<int>(k)).s));
      return;
    }
    const bool first = k == 0, last = k + 1 == count;
    r_.put(first && last ? "[*]" : first ? "[* " : last ? " *]" : " * ");
  }

  pf_print_pages& r_;
  std::uint64_t page_, columns_;
  int width_;
  std::uint64_t column_ = 0;
  std::uint64_t last_row_ = 0;
  bool placed_ = false;
};

pf_print_pages::pf_print_pages(Experiment* experiment, const Sample_sel* sel,
                               const Program_coverage* coverage,
                               pf_print_args::working_set_display unit, bool properties,
                               Page_data* data)
    : pf_print_common_display(experiment, sel, coverage),
      data_(data),
      unit_(unit),
      properties_(properties) {}

int pf_print_pages::get_data() {
  if (data_.empty()) data_.fetched(experiment->get_page_data(*sample_sel, coverage, kind_));
  return check_complete(*data_.get());
}

void pf_print_pages::print_status() {
  if (status == 1) put(report_text(RPT_NO_PAGES));
}

// Counts all items without the Overlap_filter, so the sums can exceed the cells shown in the map.
void pf_print_pages::summary_data_dump() {
  if (status == 1) return;
  const Page_data& data = *data_.get();
  put("\n");
  if (data.size() == 0) put(report_text(RPT_SUMMARY_NO_PAGES));
  print(report_text(RPT_SEGMENT_COUNT), data.size());
  long counts[3] = {0, 0, 0};   // modified, referenced, other
  for (int i = 0; i < data.size(); i++) {
    const Page_data::Pg_item item = data.fetch(i);
    for (int p = 0; p < item.size(); p++) {
      const std::int16_t state = item.value(p).s;
      // The third count takes state 0 together with any state other than 1 and 2, which the map
      // marks apart as U and X.
      counts[state == 2 ? 0 : state == 1 ? 1 : 2]++;
    }
  }
  print(report_text(RPT_MODIFIED_PAGES), counts[0]);
  print(report_text(RPT_REFERENCED_PAGES), counts[1]);
  print(report_text(RPT_UNREFERENCED_PAGES), counts[2]);
}

// The start address must already be rounded down to a page, since each line only adds whole pages
// to it.
void pf_print_pages::page_properties(const Page_data::Pg_item& item, std::uint64_t start) {
  const std::uint64_t page = static_cast<std::uint64_t>(experiment->pagesize);
  for (int j = 0; j < item.size(); j++) {
    print(" %20s 0x%0*llX\n", report_text(RPT_PAGE_ADDRESS), experiment->hex_field_width,
          static_cast<unsigned long long>(start + static_cast<std::uint64_t>(j) * page));
    print(" %20s %d\n", report_text(RPT_PAGE_SIZE), experiment->pagesize);
    print(" %20s %s\n", report_text(RPT_PAGE_SEGMENT_NAME), item.segment->get_name());
    print(" %20s\n", report_text(RPT_PAGE_FUNCTIONS));
    int first, last;
    item.segment->get_function_range(j, &first, &last);
    // A negative first index ends the loop at once, so such a page lists no functions.
    for (int f = first; f >= 0 && f <= last; f++)
      print("\t\t%s\n", item.segment->functions[f]->get_name());
    put("\n");
  }
}

void pf_print_pages::segment_properties(const Page_data::Pg_item& item) {
  Segment& s = *item.segment;
  s.read_symbols();   // a segment whose symbols cannot be read lists no functions
  put("\n");
  // The base is printed as stored, not rounded down to a page as in the page list.
  print(" %20s 0x%0*llX\n", report_text(RPT_SEGMENT_ADDRESS), experiment->hex_field_width,
        static_cast<unsigned long long>(item.base));
  print(" %20s %llu (min), %llu (max)\n", report_text(RPT_SEGMENT_SIZE),
        static_cast<unsigned long long>(s.size_min), static_cast<unsigned long long>(s.size_max));
  print(" %20s %s\n", report_text(RPT_SEGMENT_NAME), s.get_name());
  print(" %20s\n", report_text(RPT_SEGMENT_FUNCTIONS));
  for (const Function* f : s.functions) print("\t\t%s\n", f->get_name());
}

void pf_print_pages::data_dump() {
  if (status == 1) return;
  const std::int32_t page_size = experiment->pagesize;
  if (!page_size_usable(page_size)) {
    put(report_text(RPT_NO_PAGES));
    return;
  }
  const std::uint64_t page = static_cast<std::uint64_t>(page_size);
  const Page_data& data = *data_.get();
  const bool by_page = unit_ == pf_print_args::PAGE;
  put("\n");
  if (data.size() == 0) put(report_text(RPT_NO_PAGE_DATA));
  if (properties_) {
    put(report_text(by_page ? RPT_PAGE_PROPERTIES : RPT_SEGMENT_PROPERTIES));
  } else if (by_page) {
    put(report_text(RPT_UNIT_PAGE));
    put(report_text(RPT_PAGE_KEY));
    put(report_text(RPT_PAGE_KEY_UNREFERENCED));
  } else {
    put(report_text(RPT_UNIT_SEGMENT));
    put(report_text(RPT_SEGMENT_KEY));
  }
  Overlap_filter filter(page);
  if (properties_) {
    for (int i = 0; i < data.size(); i++) {
      const Page_data::Pg_item item = data.fetch(i);
      // The filter is asked first, so an item without a segment still claims its addresses and
      // hides later items that overlap it.
      if (!filter.accept(item) || !item.segment) continue;
      if (by_page)
        page_properties(item, page_aligned(item.base, page));
      else
        segment_properties(item);
    }
    return;
  }
  put("\t\t\t");
  // The headings count in steps of 4 KB: 16 KB pages give 4 columns headed 00, 40, 80 and C0. The
  // largest step is 15, one hex digit, so a heading is as wide as a cell.
  const std::uint64_t columns = row_size / page, unit = page / smallest_page;
  for (std::uint64_t i = 0; i < columns; i++)
    print(" %1llX0", static_cast<unsigned long long>(i * unit));
  put("\n");
  Map_writer map(*this, page, experiment->hex_field_width);
  for (int i = 0; i < data.size(); i++) {
    const Page_data::Pg_item item = data.fetch(i);
    if (filter.accept(item)) map.place(item);
  }
  put("\n");
}
