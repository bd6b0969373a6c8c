/*
 * Shows the pages of a run in a modal dialog and returns whether the user wants them printed. The
 * page drawer is called again for each image needed: once for the paper size, once per thumbnail,
 * and whenever the shown page or its resolution changes. Buttons, shortcuts and thumbnails lead to
 * go_to or set_zoom, and both end in render, which works out the resolution and replaces the
 * sheet. Pages count from 1 and page 0 stands for a run without pages. The window's geometry and
 * zoom are kept in the settings from one preview to the next.
 */
#include "preview_dialog.hpp"
#include "texts.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pgw52::desktop {
namespace {

constexpr double kThumbnailDpi = 14;
constexpr int kPaperMargin = 24;  // pixels of grey around the sheet

}  // namespace

// A page without width or height gives a null image. The first QImage only wraps the page's own
// buffer, so the deep copy is what may outlive the call.
QImage to_qimage(const PageImage& page) {
  if (page.width <= 0 || page.height <= 0) return {};
  QImage shared(page.pixels.data(), page.width, page.height, page.stride, QImage::Format_RGB32);
  return shared.copy();  // the pixels of `page` go away with it
}

PreviewDialog::PreviewDialog(std::size_t pages, PageDrawer draw, QWidget* parent, const QString& no_printer)
    : QDialog(parent), pages_(pages), draw_(std::move(draw)) {
  setObjectName("vista_previa");
  setWindowTitle(qtr("Vista previa de los cheques"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  previous_ = new QPushButton(qtr("&Anterior"), this);
  previous_->setObjectName("anterior");
  next_ = new QPushButton(qtr("&Siguiente"), this);
  next_->setObjectName("siguiente");
  count_ = new QLabel(this);
  count_->setObjectName("paginas");
  auto zoom_button = [this](const QString& text, const char* name, Zoom z, const QKeySequence& key) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(text + " (" + key.toString(QKeySequence::NativeText) + ")");
    connect(b, &QToolButton::clicked, this, [this, z] { set_zoom(z); });
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this, z] { set_zoom(z); });
    return b;
  };
  auto* print = new QPushButton(qtr("&Imprimir"), this);
  print->setObjectName("imprimir");
  auto* close = new QPushButton(qtr("&Cerrar"), this);
  close->setObjectName("cerrar");
  // Enter closes without printing unless another button has taken the focus, so paper is not used
  // by a stray key.
  close->setDefault(true);
  bar->addWidget(previous_);
  bar->addWidget(next_);
  bar->addWidget(count_);
  bar->addSpacing(16);
  bar->addWidget(zoom_button(qtr("Ajustar al ancho"), "ancho", Zoom::FitWidth, QKeySequence("Ctrl+1")));
  bar->addWidget(zoom_button(qtr("Página completa"), "completa", Zoom::FitPage, QKeySequence("Ctrl+2")));
  bar->addWidget(zoom_button(qtr("100 %"), "real", Zoom::Actual, QKeySequence("Ctrl+3")));
  bar->addStretch();
  bar->addWidget(print);
  bar->addWidget(close);
  layout->addLayout(bar);
  if (!no_printer.isEmpty()) {
    // The pages are already in their copies: the preview is for reading only.
    print->setEnabled(false);
    auto* why = new QLabel(no_printer, this);
    why->setObjectName("sin_impresora");
    why->setWordWrap(true);
    layout->addWidget(why);
  }

  auto* body = new QHBoxLayout;
  thumbs_ = new QListWidget(this);
  thumbs_->setObjectName("miniaturas");
  thumbs_->setViewMode(QListView::IconMode);
  thumbs_->setFlow(QListView::TopToBottom);
  thumbs_->setWrapping(false);
  thumbs_->setMovement(QListView::Static);
  thumbs_->setFixedWidth(170);
  QPalette grey = thumbs_->palette();
  grey.setColor(QPalette::Base, grey.color(QPalette::Dark));  // white sheets on grey, as beside them
  thumbs_->setPalette(grey);
  area_ = new QScrollArea(this);
  area_->setObjectName("hoja");
  area_->setAlignment(Qt::AlignCenter);
  area_->setBackgroundRole(QPalette::Dark);
  sheet_ = new QLabel(this);
  sheet_->setObjectName("pagina");
  // The scroll area takes ownership of the label but does not resize it, as widgetResizable is off
  // by default. Each new pixmap or text therefore needs an adjustSize on the label.
  area_->setWidget(sheet_);
  body->addWidget(thumbs_);
  body->addWidget(area_, 1);
  layout->addLayout(body, 1);

  connect(previous_, &QPushButton::clicked, this, [this] { go_to(page_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { go_to(page_ + 1); });
  connect(print, &QPushButton::clicked, this, &QDialog::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The shortcuts go through click(), which does nothing on a disabled button. Page Up on the
  // first page, or the print key when printing is off, is thus ignored without a test of its own.
  connect(new QShortcut(QKeySequence(Qt::Key_PageUp), this), &QShortcut::activated, previous_, &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::Key_PageDown), this), &QShortcut::activated, next_, &QPushButton::click);
  connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, print, &QPushButton::click);
  connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) go_to(std::size_t(row) + 1);
  });

  QSettings settings;
  // restoreGeometry fails on the empty value of a first use, and the fixed size applies then.
  if (!restoreGeometry(settings.value("vista_previa/ventana").toByteArray())) resize(980, 760);
  zoom_ = Zoom(settings.value("vista_previa/zoom", int(Zoom::FitWidth)).toInt());

  if (pages_ > 0) {
    // The paper size is derived from a drawn page: 816 by 1056 pixels at 96 dpi give 8.5 by 11
    // inches. It is taken from page 1 and used to fit every page, and it must be known before
    // go_to renders.
    const QImage first = image(1, screen_dpi());
    inches_ = QSizeF(first.width() / screen_dpi(), first.height() / screen_dpi());
  }
  fill_thumbnails();
  go_to(1);
}

PreviewDialog::~PreviewDialog() {
  QSettings settings;
  settings.setValue("vista_previa/ventana", saveGeometry());
  settings.setValue("vista_previa/zoom", int(zoom_));
}

double PreviewDialog::screen_dpi() const {
  const QScreen* s = screen();
  return s ? s->logicalDotsPerInch() : 96.0;
}

QImage PreviewDialog::image(std::size_t page, double dpi) { return to_qimage(draw_(page, dpi)); }

void PreviewDialog::fill_thumbnails() {
  thumbs_->setIconSize(QSize(120, 160));
  for (std::size_t n = 1; n <= pages_; ++n) {
    QPixmap sheet = QPixmap::fromImage(image(n, kThumbnailDpi));
    // The sheet gets a thin border inside its own rectangle; drawRect draws one pixel beyond the
    // given width and height, hence the -1. The painter must end before the pixmap is copied into
    // the icon.
    QPainter edge(&sheet);
    edge.setPen(Qt::darkGray);
    edge.drawRect(sheet.rect().adjusted(0, 0, -1, -1));
    edge.end();
    QIcon icon(sheet);
    icon.addPixmap(sheet, QIcon::Selected);  // the chosen page is marked around its sheet, not tinted
    auto* item = new QListWidgetItem(icon, QString::number(n), thumbs_);
    item->setTextAlignment(Qt::AlignHCenter);
  }
}

void PreviewDialog::go_to(std::size_t page) {
  // This branch comes before the range test because with no pages even page 1 is out of range, and
  // the texts still have to be set.
  if (pages_ == 0) {
    page_ = 0;
    count_->setText(qtr("Sin páginas"));
    sheet_->setText(qtr("La corrida no imprimió ningún cheque"));
    sheet_->adjustSize();
    previous_->setEnabled(false);
    next_->setEnabled(false);
    return;
  }
  if (page < 1 || page > pages_) return;
  page_ = page;
  count_->setText(qtr("Página %1 de %2").arg(page_).arg(pages_));
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(page_ < pages_);
  // Selecting the thumbnail would emit currentRowChanged, whose handler calls go_to again from
  // inside this call.
  const QSignalBlocker quiet(thumbs_);
  thumbs_->setCurrentRow(int(page_) - 1);
  render();
}

void PreviewDialog::set_zoom(Zoom zoom) {
  zoom_ = zoom;
  render();
}

QSize PreviewDialog::shown_size() const { return sheet_->pixmap().size(); }

void PreviewDialog::render() {
  if (page_ == 0 || inches_.isEmpty()) return;
  // maximumViewportSize is the room without scroll bars, so the result does not depend on whether
  // a bar is showing at the moment.
  const QSize room = area_->maximumViewportSize() - QSize(kPaperMargin, kPaperMargin);
  const double fit_height = room.height() / inches_.height();
  // With 8.5 by 11 inch paper and a room of 876 by 676 pixels, the height allows about 61 dpi and
  // the width about 103. At 103 dpi the sheet is too tall, so a bar of 16 pixels is taken off: 860
  // / 8.5 gives about 101.
  double fit_width = room.width() / inches_.width();
  // A sheet taller than the room brings the vertical scroll bar, which takes its width.
  if (fit_width > fit_height)
    fit_width = (room.width() - area_->verticalScrollBar()->sizeHint().width()) / inches_.width();
  switch (zoom_) {
    case Zoom::FitWidth: dpi_ = fit_width; break;
    case Zoom::FitPage: dpi_ = std::min(fit_width, fit_height); break;
    case Zoom::Actual: dpi_ = screen_dpi(); break;
  }
  // A very small window could give a tiny or negative resolution; the thumbnail's resolution is
  // the floor.
  if (dpi_ < kThumbnailDpi) dpi_ = kThumbnailDpi;
  // The resolution is compared in tenths of a dpi: 96.01 and 96.04 both round to 960, so a resize
  // that hardly matters does not draw the page again.
  const auto wanted = std::make_pair(page_, std::lround(dpi_ * 10));
  if (wanted == shown_) return;
  sheet_->setPixmap(QPixmap::fromImage(image(page_, dpi_)));
  sheet_->adjustSize();
  shown_ = wanted;
}

void PreviewDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The 100 % zoom does not depend on the window's size; the other two do.
  if (zoom_ != Zoom::Actual) render();
}

bool PreviewView::show(std::size_t pages, const PageDrawer& draw, const std::string& no_printer) {
  PreviewDialog dialog(pages, draw, parent_, QString::fromStdString(no_printer));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace pgw52::desktop
