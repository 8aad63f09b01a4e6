// The rows of the jobs chart: one Bs_timeline per job slot of a build host, each job a
// Bs_timeline_segment bar from its start to its current or end time, coloured by its state.
#ifndef BS_TIMELINE_H
#define BS_TIMELINE_H

#include <string>
#include <vector>

#include "jk_container.h"

class Bs_timeline_segment : public JkPolyline {
public:
    Bs_timeline_segment(float start, float y, void *userData);
    ~Bs_timeline_segment() override;

    void showJobComplete(int status);
    void updateEndPoint(float time);
    void setXScaleFactor(float f);
    void setDataPointMarker(int point, bool on) { setMarker(point, on); }
    void setCurrentPalette(JkPaletteRef palette);
    void showSelected();

    void *userData() const { return userData_; }
    int status() const { return status_; }
    const JkPaletteRef &currentPalette() const { return currentPalette_; }

    static void initializePalettes();
    static bool palettesInitialized() { return jobInProgressPalette != nullptr; }
    static int numInstances() { return instances; }
    static const Bs_timeline_segment *selected() { return prevSelected; }

    static JkPaletteRef jobInProgressPalette, jobFailPalette, jobSucceedPalette, jobSelectedPalette;

private:
    void CreateData(float x, float y);

    float y_;
    void *userData_;
    int status_ = 0;
    JkPaletteRef currentPalette_;
    float xScale_ = 1.0f;
    JkPoint start_, end_;

    static int instances;
    static Bs_timeline_segment *prevSelected;
};

// A row's bars, oldest first. The bars belong to the chart container.
class Bs_timeline_segmentList {
public:
    static constexpr int growth = 5;
    void appendSegment(Bs_timeline_segment &segment);
    void setScaleX(float f);
    int count() const { return static_cast<int>(segments_.size()); }
    int capacity() const { return capacity_; }
    Bs_timeline_segment &last() const { return *segments_.back(); }

private:
    std::vector<Bs_timeline_segment *> segments_;
    int capacity_ = 0;
};

class Bs_timeline {
public:
    Bs_timeline(std::string label, int row, JkContainer &container);

    // Starts a bar when the row is idle and HOST is its label.
    bool startJob(const char *host, float start, void *userData, JkInteractor &interactor);
    void stopJob(int status);
    void updateActiveJobProgress(float time);

    const std::string &label() const { return label_; }
    int row() const { return row_; }
    bool busy() const { return busy_; }
    Bs_timeline_segmentList &segments() { return segments_; }

    // The seconds-to-unit factor of the row's bars, new ones included.
    void setXScaleFactor(float f);
    float xScaleFactor() const { return xScaleFactor_; }

private:
    float xScaleFactor_ = 1.0f;
    std::string label_;
    int row_;
    Bs_timeline_segmentList segments_;
    bool busy_ = false;
    JkContainer &container_;
};

#endif
