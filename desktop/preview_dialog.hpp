// The print preview of a run: its pages drawn by the report's own renderer at
// the screen's resolution, a strip of page thumbnails, three zooms (fit width,
// fit page, 100 %), next and previous page, the page count, and the two
// answers: Imprimir (print the pages) and Cerrar (do not print them).
#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <utility>

#include "platform/preview.hpp"

namespace pgw52::desktop {

// A page drawn by the report's renderer as an image of its own.
QImage to_qimage(const PageImage& page);

class PreviewDialog final : public QDialog {
  Q_OBJECT

 public:
  enum class Zoom { FitWidth, FitPage, Actual };

  // With `no_printer` not empty, Imprimir is off and the dialog says why.
  PreviewDialog(std::size_t pages, PageDrawer draw, QWidget* parent, const QString& no_printer = {});
  ~PreviewDialog() override;

  std::size_t page() const { return page_; }  // shown page, from 1; 0 with no page
  Zoom zoom() const { return zoom_; }
  double shown_dpi() const { return dpi_; }  // resolution of the shown page's image
  QSize shown_size() const;
  void go_to(std::size_t page);
  void set_zoom(Zoom zoom);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image(std::size_t page, double dpi);
  double screen_dpi() const;
  void render();
  void fill_thumbnails();

  std::size_t pages_;
  PageDrawer draw_;
  std::size_t page_ = 0;
  Zoom zoom_ = Zoom::FitWidth;
  double dpi_ = 0;
  QSizeF inches_;                             // the paper of the first page
  std::pair<std::size_t, long> shown_{0, 0};  // page and resolution on the sheet
  QListWidget* thumbs_;
  QScrollArea* area_;
  QLabel* sheet_;
  QLabel* count_;
  QPushButton* previous_;
  QPushButton* next_;
};

// The preview behind the run's preview seam: true when the user asks to print.
class PreviewView final : public PreviewScreen {
 public:
  explicit PreviewView(QWidget* parent) : parent_(parent) {}
  bool show(std::size_t pages, const PageDrawer& draw, const std::string& no_printer) override;

 private:
  QWidget* parent_;
};

}  // namespace pgw52::desktop
