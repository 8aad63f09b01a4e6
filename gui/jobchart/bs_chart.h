// The jobs chart: a chart container with one Bs_timeline per row, a row scale grouped by host,
// a time scale in seconds, minutes or hours with its caption, and a scroll bar that follows
// the build while the view is at its end. Free of X: the view it is given shows it.
#ifndef BS_CHART_H
#define BS_CHART_H

#include <memory>
#include <string>
#include <vector>

#include "bs_timeline.h"
#include "jk_container.h"

class Bs_chart;

// Turns a click on a job bar into its selection and a call of the user callback.
class BsChartInteractor : public JkInteractor {
public:
    static constexpr int handleSize = 4;
    explicit BsChartInteractor(Bs_chart &chart) : chart_(chart) {}
    ~BsChartInteractor() override;
    bool handleEvent(JkGraphic &graphic, const JkEvent &event, JkContainer &container) override;
    const JkSelection *selection() const { return selection_; }

private:
    Bs_chart &chart_;
    JkSelection *selection_ = nullptr;  // shown in (and owned by) the chart
};

enum BsTimeUnit { BsSeconds = 0, BsMinutes = 1, BsHours = 2 };

class Bs_chart : public JkContainer {
public:
    using UserCallback = void (*)(void *);

    // LABELS: COUNT host names, one per row in order (a null entry is an empty name).
    Bs_chart(std::unique_ptr<JkView> view, const char *const *labels, int count);
    ~Bs_chart() override;

    void handleResize(JkRect r) override;
    static void roundMinMax(float &min, float &max);
    // The height of the charts in a view HEIGHT high.
    static int chartHeight(int viewHeight);

    void setElapsedTime(float t);
    float getElapsedTime() const { return elapsedTime_; }
    void scrollToTime(float t);
    void setViewableTime(float t);
    int startJobTracking(const char *host, float start, void *userData);
    void stopJobTracking(int row, int status);
    void updateActiveJobs(float t);
    void setTimeUnits(int unit);
    void setUserCallback(UserCallback cb) { userCallback_ = cb; }
    void callUserCallback(void *data) const;

    float viewStart() const { return viewStart_; }
    float viewEnd() const { return viewEnd_; }
    float viewableTime() const { return viewableTime_; }
    float unitScale() const { return unitScale_; }
    BsTimeUnit timeUnit() const { return timeUnit_; }
    int rowCount() const { return static_cast<int>(timelines_.size()); }
    Bs_timeline &timeline(int row) const { return *timelines_.at(row); }
    const std::vector<std::string> &rowLabels() const { return rowLabels_; }
    JkScrollBar &scrollBar() const { return *scrollBar_; }
    JkLabel &caption() const { return *timeAxisLabel_; }
    const BsChartInteractor &interactor() const { return *interactor_; }

protected:
    void validate(float &xMin, float &xMax, float &yMin, float &yMax) override;
    void updateScaleLabels() override;

private:
    void setYaxisLabels(const std::vector<std::string> &labels);
    void timeRange(float &min, float &max) const;
    void setScrollValues(float end);

    UserCallback userCallback_ = nullptr;
    // Destroyed in the reverse order: labels, rows, then the interactor.
    std::unique_ptr<BsChartInteractor> interactor_;
    JkScrollBar *scrollBar_ = nullptr;
    JkLabel *timeAxisLabel_ = nullptr;
    std::vector<std::unique_ptr<Bs_timeline>> timelines_;
    std::vector<std::string> rowLabels_;
    float viewStart_ = 0, viewEnd_ = 1.0f;
    float yMin_ = 0, yMax_ = 0;
    float viewableTime_ = 1.0f;
    float elapsedTime_ = 0;
    BsTimeUnit timeUnit_ = BsSeconds;
    float unitScale_ = 1.0f;
};

#endif
