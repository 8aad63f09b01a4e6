/*
 * Prints the four other reports as sections of one output. get_data creates the parts and lets
 * each fetch its own data, and data_dump points them all at this report's stream before writing
 * the sections in turn.
 */
#include "analyzer_cat.h"
#include "pf_displays.h"

pf_print_summary::pf_print_summary(Experiment* experiment, const Sample_sel* sel,
                                   const Program_coverage* coverage,
                                   const Hist_data::Hist_params* params)
    : pf_print_common_display(experiment, sel, coverage), hist_params_(*params) {}

pf_print_summary::~pf_print_summary() = default;

int pf_print_summary::get_data() {
  // Asks for the properties form, which prints the collection parameters in place of the single
  // samples.
  overview_ = std::make_unique<pf_print_overview>(experiment, sample_sel, coverage, 0, true,
                                                  nullptr);
  histogram_ = std::make_unique<pf_print_histogram>(experiment, sample_sel, coverage, nullptr,
                                                    SEGMENT, &hist_params_, nullptr);
  pages_ = std::make_unique<pf_print_pages>(experiment, sample_sel, coverage,
                                            pf_print_args::PAGE, false, nullptr);
  statistics_ = std::make_unique<pf_print_statistics>(experiment, sample_sel, nullptr);
  overview_->get_data();
  histogram_->get_data();
  pages_->get_data();
  statistics_->get_data();
  // The parts' results are not passed on: each part keeps its own status, so one missing kind of
  // data does not suppress the other sections.
  return 0;
}

void pf_print_summary::data_dump() {
  // Covers a print without fetch, where the parts do not exist yet.
  if (!overview_) get_data();
  for (pf_print_common_display* part :
       {static_cast<pf_print_common_display*>(overview_.get()),
        static_cast<pf_print_common_display*>(histogram_.get()),
        static_cast<pf_print_common_display*>(pages_.get()),
        static_cast<pf_print_common_display*>(statistics_.get())})
    part->write_into(out_file);
  auto section = [this](int set, int heading, int rule, pf_print_common_display& part,
                        auto body) {
    put(an_text(set, heading));
    put(an_text(set, rule));
    // Prints only when the part's data are incomplete, and in that case the body returns at once.
    part.print_status();
    body();
  };
  const int reports = an_set_reports, more = an_set_reports_more;
  section(reports, RPT_OVERVIEW_SUMMARY, RPT_OVERVIEW_RULE, *overview_,
          [this] { overview_->data_dump(); });
  section(reports, RPT_PROFILE_SUMMARY, RPT_PROFILE_RULE, *histogram_,
          [this] { histogram_->data_dump(); });
  // Uses the page counts instead of the full map.
  section(reports, RPT_WORKING_SET_SUMMARY, RPT_WORKING_SET_RULE, *pages_,
          [this] { pages_->summary_data_dump(); });
  section(more, RPT_STATISTICS_SUMMARY, RPT_STATISTICS_RULE, *statistics_,
          [this] { statistics_->data_dump(); });
}
