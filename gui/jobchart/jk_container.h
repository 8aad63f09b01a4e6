// A chart container of the kit: named graphics over a plot area with a row scale on the left
// and a time scale at the bottom. Charts (polylines) are placed by data coordinates mapped
// from the zoom range onto the plot area, y growing upwards. Free of X: a JkView shows it.
#ifndef JK_CONTAINER_H
#define JK_CONTAINER_H

#include <memory>
#include <string>
#include <vector>

#include "jk_graphic.h"
#include "jk_view.h"

struct JkRange {
    float xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

// A scale's labels, one per unit of its range from its first value on.
struct JkScale {
    std::vector<std::string> labels;
    float first = 0;
    JkPaletteRef palette;
};

class JkContainer {
public:
    // Margins of the plot area inside the reshaped rectangle, beside the scales' labels.
    static constexpr int rowLabelGap = 10;
    static constexpr int rightMargin = 15;
    static constexpr int bottomMargin = 10;
    static constexpr int defaultViewSize = 500;

    explicit JkContainer(std::unique_ptr<JkView> view);
    JkContainer(const JkContainer &) = delete;
    JkContainer &operator=(const JkContainer &) = delete;
    virtual ~JkContainer();

    JkView *view() const { return view_.get(); }
    int viewWidth() const { return view_ ? view_->width() : defaultViewSize; }
    int viewHeight() const { return view_ ? view_->height() : defaultViewSize; }

    // Takes GRAPHIC over (named NAME when given) and returns it.
    JkGraphic &addObject(std::unique_ptr<JkGraphic> graphic, bool redraw, const std::string &name = {});
    // Gives GRAPHIC back to the caller; null when it is not here.
    std::unique_ptr<JkGraphic> removeObject(const JkGraphic &graphic, bool redraw);
    JkGraphic *getObject(const std::string &name) const;
    const std::vector<std::unique_ptr<JkGraphic>> &objects() const { return objects_; }

    JkScale &rowScale() { return rowScale_; }
    JkScale &timeScale() { return timeScale_; }
    const JkScale &rowScale() const { return rowScale_; }
    const JkScale &timeScale() const { return timeScale_; }

    // Sets the data range shown, as the derived container validates it.
    void zoom(JkRange range, bool redraw);
    const JkRange &range() const { return range_; }

    // Places the charts' rectangle (plot area and scales) in the view.
    void reshape(JkRect r, bool redraw);
    const JkRect &chartRect() const { return chartRect_; }
    JkRect plotArea() const;
    JkPoint timeScaleOrigin() const;
    int timeScaleLength() const { return plotArea().width; }

    JkPoint toView(JkPoint data) const;

    // The view changed size.
    virtual void handleResize(JkRect r);

    // A button press at X, Y: the topmost graphic hit that has an interactor gets it.
    void buttonPress(int x, int y);

    void draw(JkPainter &painter) const;
    void redraw() const;
    void redrawObject(const JkGraphic &graphic) const;

protected:
    // Hooks of the zoom: the derived container may change the range and the time labels.
    virtual void validate(float &xMin, float &xMax, float &yMin, float &yMax);
    virtual void updateScaleLabels() {}

private:
    int rowLabelWidth() const;
    void drawScales(JkPainter &painter) const;

    std::unique_ptr<JkView> view_;
    std::vector<std::unique_ptr<JkGraphic>> objects_;
    JkScale rowScale_, timeScale_;
    JkRange range_;
    JkRect chartRect_{0, 0, defaultViewSize, defaultViewSize};
};

#endif
