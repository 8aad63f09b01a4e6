// The chart kit's object model, free of X: palettes, graphics (two-point polylines, the
// caption, the selection outline, the scroll bar) and the interactor a graphic hands its
// button presses to. A container (jk_container.h) holds the graphics and maps data to view.
#ifndef JK_GRAPHIC_H
#define JK_GRAPHIC_H

#include <array>
#include <functional>
#include <memory>
#include <string>

class JkContainer;
class JkPainter;

enum class JkLineStyle { solid, dot };

// How a graphic is drawn: a colour by name, a line style and width. Graphics hold their
// palettes by shared pointer, so a palette lives as long as anything draws with it.
struct JkPalette {
    std::string foreground = "black";
    JkLineStyle style = JkLineStyle::solid;
    int width = 0;
};
using JkPaletteRef = std::shared_ptr<JkPalette>;

struct JkPoint {
    float x = 0, y = 0;
};

struct JkRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// The only event the chart reacts to: a pointer button press at a view position.
struct JkEvent {
    static constexpr int buttonPress = 3;
    int type = buttonPress;
    int x = 0, y = 0;
};

class JkGraphic;

class JkInteractor {
public:
    virtual ~JkInteractor() = default;
    // True when the event is used up; false leaves it to the kit.
    virtual bool handleEvent(JkGraphic &graphic, const JkEvent &event, JkContainer &container) = 0;
};

class JkGraphic {
public:
    JkGraphic() = default;
    JkGraphic(const JkGraphic &) = delete;
    JkGraphic &operator=(const JkGraphic &) = delete;
    virtual ~JkGraphic() = default;

    const std::string &name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The palette the graphic is drawn with (null: the view's default).
    const JkPaletteRef &palette() const { return palette_; }
    void setPalette(JkPaletteRef palette) { palette_ = std::move(palette); }

    JkInteractor *interactor() const { return interactor_; }
    void setInteractor(JkInteractor *interactor) { interactor_ = interactor; }

    // The container that shows the graphic, or null.
    JkContainer *holder() const { return holder_; }

    // Bounding box in view coordinates.
    virtual JkRect bbox() const = 0;
    virtual void draw(JkPainter &painter) const = 0;
    virtual bool hit(int x, int y) const { return bbox().contains(x, y); }
    // Drawn only inside the holder's plot area.
    virtual bool inPlotArea() const { return false; }

    // Asks the holder to draw this graphic again.
    void redraw() const;

private:
    friend class JkContainer;
    std::string name_;
    JkPaletteRef palette_;
    JkInteractor *interactor_ = nullptr;
    JkContainer *holder_ = nullptr;
};

// A chart of two data points joined by a line, with an optional marker at either point. Its
// points are in data coordinates; the holder maps them to the view.
class JkPolyline : public JkGraphic {
public:
    static constexpr int markerSize = 4;
    static constexpr int hitTolerance = 4;

    const JkPoint &point(int i) const { return points_[i]; }
    void setPoint(int i, JkPoint p) { points_[i] = p; }
    bool marker(int i) const { return markers_[i]; }
    void setMarker(int i, bool on) { markers_[i] = on; }

    // The two points in view coordinates.
    std::array<JkPoint, 2> viewPoints() const;

    JkRect bbox() const override;
    void draw(JkPainter &painter) const override;
    bool hit(int x, int y) const override;
    bool inPlotArea() const override { return true; }

private:
    std::array<JkPoint, 2> points_{};
    std::array<bool, 2> markers_{};
};

// A line of text centred in its rectangle.
class JkLabel : public JkGraphic {
public:
    explicit JkLabel(std::string text) : text_(std::move(text)) {}
    const std::string &text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    void setRect(JkRect r) { rect_ = r; }
    JkRect bbox() const override { return rect_; }
    void draw(JkPainter &painter) const override;

private:
    std::string text_;
    JkRect rect_{0, 0, 1, 1};
};

// An outline with handles around another graphic of the same holder.
class JkSelection : public JkGraphic {
public:
    JkSelection(const JkGraphic &target, int handleSize) : target_(&target), handleSize_(handleSize) {}
    const JkGraphic &target() const { return *target_; }
    void setTarget(const JkGraphic &target) { target_ = &target; }
    int handleSize() const { return handleSize_; }
    JkRect bbox() const override;
    void draw(JkPainter &painter) const override;
    bool hit(int, int) const override { return false; }
    bool inPlotArea() const override { return true; }

private:
    const JkGraphic *target_;
    int handleSize_;
};

// A horizontal scroll bar: its values and its place. The view shows it as a widget and reports
// the user's moves back through setValue (which runs the value callback).
class JkScrollBar : public JkGraphic {
public:
    using Callback = std::function<void(JkScrollBar &)>;

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    int sliderSize() const { return sliderSize_; }
    void setValues(int minimum, int maximum, int value, int sliderSize);
    // The user moved the slider to VALUE.
    void setValue(int value);
    void setCallback(Callback cb) { callback_ = std::move(cb); }

    int lineIncrement() const;
    int pageIncrement() const;
    void setPageLimit(int limit) { pageLimit_ = limit; }

    void setRect(JkRect r) { rect_ = r; }
    JkRect bbox() const override { return rect_; }
    void draw(JkPainter &) const override {}
    bool hit(int, int) const override { return false; }

private:
    int minimum_ = 0, maximum_ = 100, value_ = 0, sliderSize_ = 10;
    int pageLimit_ = 10;
    JkRect rect_{0, 0, 0, 20};
    Callback callback_;
};

enum class JkAlign { left, centre, right };

// What a view offers the graphics for drawing (view coordinates; a null palette is the view's
// default); the X view implements it on a pixmap.
class JkPainter {
public:
    virtual ~JkPainter() = default;
    virtual void line(JkPoint a, JkPoint b, const JkPalette *palette) = 0;
    virtual void fillRect(JkRect r, const JkPalette *palette) = 0;
    virtual void rect(JkRect r, const JkPalette *palette) = 0;
    // Text whose vertical middle is at Y, placed at X by ALIGN.
    virtual void text(const std::string &s, int x, int y, JkAlign align, const JkPalette *palette) = 0;
    // Limits the drawing to R; a null rectangle lifts the limit.
    virtual void clip(const JkRect *r) = 0;
};

#endif
