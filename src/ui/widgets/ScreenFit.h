// Windows are drawn in twips for a screen that holds them. On a smaller screen, or at a larger scale
// factor, a window keeps its drawing on a page inside a scroll area and is cut to the screen, so
// every control stays reachable.
#pragma once

#include <QSize>

class QWidget;

// Moves the window's controls onto a page inside a scroll area that fills the window.
// A page of fixed size (the window's drawing) caps the window at that size: on a screen that holds
// it nothing changes. A page that follows the window's size never gets smaller than `size`; below
// that the window scrolls. Returns the page.
enum class PageSize { Fixed, FollowsWindow };
QWidget& ScrollPage(QWidget& window, QSize size, PageSize kind = PageSize::Fixed);

// The page that holds the window's controls, or the window itself when it has none.
QWidget& WindowPage(QWidget& window);

// Cuts the window, its frame included, to the free area of its screen and moves it inside that area.
// Windows with a page do this whenever they are shown.
void FitWithinScreen(QWidget& window);
