"""The HTML widget under Xvfb: geometry of view and bars for a build-output document, the
scroll-bar placement resource, and the sunken shadow around the view."""
import pytest

from conftest import BUILD
from xharness import colour_at, gui_dump, shot

DRIVER = BUILD / "tests" / "drivers" / "html_driver"

BUILD_OUTPUT = (
    "<title>Build of all</title><b>cc -c -o main.o main.c</b><p>\n<pre>\n"
    + "".join(f"<a href=\"editor:main.c:{n}:5:error:x\">main.c:{n}:5: error: expected &lt;;&gt;</a>\n"
              for n in range(1, 40))
    + "\u2018unused\u2019 \u00e9\n</pre><p>make: *** [Makefile:4: main.o] Error 1<p>\n")


@pytest.fixture
def document(tmp_path):
    path = tmp_path / "out.html"
    path.write_text(BUILD_OUTPUT, encoding="utf-8")
    return path


def start(gui, document, *args):
    p = gui.start([DRIVER, document, *args])
    p.wait_line("ready")
    return p


def numbers(p, key):
    return [int(v) for v in p.value(key).split()]


def test_long_build_output_scrolls_with_the_bar_on_the_right(gui, document):
    p = start(gui, document)
    vx, vy, vw, vh, _ = numbers(p, "view")
    bx, _, bw, _, managed = numbers(p, "vbar")
    doc_w, doc_h = numbers(p, "document")
    assert managed == 1 and bx + bw == 400
    assert vx + vw <= bx
    assert doc_h > vh
    assert p.value("title") == "Build of all"


def test_bar_on_the_left_shifts_the_view(gui, document):
    p = start(gui, document, "-xrm", "*html.scrollBarPlacement: BOTTOM_LEFT")
    vx, *_ = numbers(p, "view")
    bx, _, bw, _, _ = numbers(p, "vbar")
    assert bx == 0
    assert vx > bw - 1


def test_view_has_a_sunken_shadow(gui, document, tmp_path):
    p = start(gui, document, "-xrm", "*html.shadowThickness: 2")
    vx, vy, vw, vh, _ = numbers(p, "view")
    tree = gui_dump(p)
    html = next(w for path, w in tree.items() if path.endswith(".html"))
    image = shot(gui.env, html["window"], tmp_path / "html.png")
    inside = colour_at(image, vx + vw // 2, vy + vh // 2)
    top_left_shadow = colour_at(image, vx - 1, vy + vh // 2)
    bottom_right_shadow = colour_at(image, vx + vw, vy + vh // 2)
    assert sum(top_left_shadow) < sum(inside)  # the bottom-shadow colour: darker
    assert sum(bottom_right_shadow) > sum(top_left_shadow)


def test_text_areas_and_lists_sit_in_scrolled_windows_named_scroll(gui, tmp_path):
    page = tmp_path / "form.html"
    page.write_text("<form>note <textarea name=t rows=3 cols=20>one\ntwo\nthree\nfour</textarea><p>"
                    "pick <select name=l multiple size=2><option>a<option>b<option>c</select><p>"
                    "wide <input name=m size=\"12,2\"></form>")
    p = start(gui, page)
    tree = gui_dump(p)
    for name in ("t", "l", "m"):
        window = next(path for path in tree if path.endswith(".Scroll." + name))
        parts = window.split(".")
        assert parts[-3] == "View"
        assert tree[".".join(parts[:-1])]["class"] == "XmScrolledWindow"
        bars = [path for path in tree if path.startswith(".".join(parts[:-1]) + ".") and "ScrollBar" in path]
        assert bars, name
    shot(gui.env, tree[next(path for path in tree if path.endswith(".html"))]["window"], tmp_path / "form.png")
