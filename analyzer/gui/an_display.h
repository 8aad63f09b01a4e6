// The display a window shows. Until the real displays exist every display type makes this
// empty one, which draws nothing.
#ifndef FORGEBAY_AN_DISPLAY_H
#define FORGEBAY_AN_DISPLAY_H

#include <memory>

struct Analyzer_window;

class Data_display {
 public:
  virtual ~Data_display() = default;
  // 0 on success; 1 or 3 when the display cannot be made.
  virtual int init(Analyzer_window* w, int display_type, int data_type);
  int display_type() const { return display_type_; }
  int data_type() const { return data_type_; }

 private:
  int display_type_ = 0;
  int data_type_ = 0;
};

// The display object of DISPLAY_TYPE (0 to 4); null for none.
std::unique_ptr<Data_display> display_create(int display_type);

#endif
