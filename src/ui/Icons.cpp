#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace Icons {

namespace {

using Painter = std::function<void(QPainter&)>;

// Draws on a 32x32 logical canvas, scaled to the requested size.
QPixmap Draw(int size, const Painter& paint) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);
  paint(painter);
  return pixmap;
}

QPixmap Disabled(const QPixmap& source) {
  QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = 110 + qGray(line[x]) / 3;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 3);
    }
  }
  return QPixmap::fromImage(image);
}

void Outline(QPainter& p, const QColor& colour, qreal width = 1.6) {
  p.setPen(QPen(colour.darker(160), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(colour);
}

void Page(QPainter& p, const QRectF& r, const QColor& paper = QColor(250, 250, 246)) {
  QPainterPath path;
  const qreal fold = r.width() * 0.3;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  Outline(p, paper, 1.4);
  p.setPen(QPen(QColor(110, 110, 110), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void TextLines(QPainter& p, qreal x, qreal y, qreal w, int count, qreal gap = 4) {
  p.setPen(QPen(QColor(120, 140, 170), 1.6, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, y + i * gap), QPointF(x + w, y + i * gap));
}

void DownArrow(QPainter& p, qreal cx, qreal top, qreal bottom, const QColor& colour) {
  const qreal shaft = 3.5, head = 7.5, headTop = bottom - 8;
  const QPolygonF arrow({{cx - shaft, top}, {cx + shaft, top}, {cx + shaft, headTop},
                         {cx + head, headTop}, {cx, bottom}, {cx - head, headTop},
                         {cx - shaft, headTop}});
  Outline(p, colour, 1.4);
  p.drawPolygon(arrow);
}

void Tray(QPainter& p) {
  Outline(p, QColor(150, 160, 175), 1.4);
  p.drawRoundedRect(QRectF(4, 24, 24, 5), 1.5, 1.5);
}

void Circle(QPainter& p, const QColor& colour) {
  QRadialGradient gradient(QPointF(12, 10), 18);
  gradient.setColorAt(0, colour.lighter(150));
  gradient.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(150), 1.6));
  p.setBrush(gradient);
  p.drawEllipse(QRectF(3, 3, 26, 26));
}

void Glyph(QPainter& p, const QString& text, int pixelSize, const QRectF& box = QRectF(3, 3, 26, 26)) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(pixelSize);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, text);
}

void ChainLink(QPainter& p, const QColor& colour, qreal width = 3.0) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.save();
  p.translate(16, 16);
  p.rotate(-45);
  p.drawRoundedRect(QRectF(-13, -4.5, 14, 9), 4.5, 4.5);
  p.drawRoundedRect(QRectF(-1, -4.5, 14, 9), 4.5, 4.5);
  p.restore();
}

void Picture(QPainter& p, const QRectF& r) {
  Outline(p, QColor(170, 215, 245), 1.4);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 210, 60));
  p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.3), 2.5, 2.5);
  p.setBrush(QColor(70, 150, 70));
  p.drawPolygon(QPolygonF({{r.left() + 1, r.bottom() - 1}, {r.left() + r.width() * 0.45, r.top() + r.height() * 0.45},
                           {r.right() - 1, r.bottom() - 1}}));
}

Painter ToolPainter(Tool tool) {
  switch (tool) {
    case Tool::Reset:
      return [](QPainter& p) {
        Page(p, QRectF(7, 3, 18, 24));
        TextLines(p, 10, 12, 11, 3);
        Outline(p, QColor(245, 200, 40), 1.0);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
          const qreal radius = (i % 2) ? 3.0 : 7.0, angle = i * 3.14159265 / 5;
          star << QPointF(24 + radius * std::sin(angle), 23 - radius * std::cos(angle));
        }
        p.drawPolygon(star);
      };
    case Tool::Open:
      return [](QPainter& p) {
        Outline(p, QColor(225, 180, 70));
        p.drawRoundedRect(QRectF(3, 8, 24, 19), 2, 2);
        Outline(p, QColor(250, 215, 110));
        p.drawPolygon(QPolygonF({{7, 14}, {30, 14}, {26, 27}, {3, 27}}));
      };
    case Tool::Save:
      return [](QPainter& p) {
        Outline(p, QColor(60, 100, 170));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        Outline(p, QColor(245, 245, 245), 1.0);
        p.drawRect(QRectF(9, 5, 14, 9));
        Outline(p, QColor(190, 200, 215), 1.0);
        p.drawRect(QRectF(9, 19, 14, 8));
      };
    case Tool::AddList:
      return [](QPainter& p) {
        Page(p, QRectF(4, 3, 19, 25));
        TextLines(p, 7, 9, 10, 4, 4.5);
        Outline(p, QColor(40, 160, 70), 1.2);
        p.drawEllipse(QRectF(16, 16, 14, 14));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
      };
    case Tool::ExtractLinks:
      return [](QPainter& p) {
        Page(p, QRectF(4, 3, 19, 25));
        TextLines(p, 7, 9, 10, 2, 4.5);
        p.save();
        p.translate(9, 9);
        p.scale(0.7, 0.7);
        ChainLink(p, QColor(30, 90, 200), 3.5);
        p.restore();
      };
    case Tool::DownloadListed:
      return [](QPainter& p) {
        Tray(p);
        DownArrow(p, 16, 3, 23, QColor(40, 160, 70));
      };
    case Tool::DownloadImages:
      return [](QPainter& p) {
        Picture(p, QRectF(3, 4, 20, 16));
        DownArrow(p, 22, 10, 29, QColor(40, 160, 70));
      };
    case Tool::DownloadLinked:
      return [](QPainter& p) {
        p.save();
        p.translate(-4, -4);
        p.scale(0.85, 0.85);
        ChainLink(p, QColor(30, 90, 200), 3.5);
        p.restore();
        DownArrow(p, 22, 10, 29, QColor(40, 160, 70));
      };
    case Tool::Stop:
      return [](QPainter& p) {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
          const qreal angle = (i + 0.5) * 3.14159265 / 4;
          octagon << QPointF(16 + 13 * std::cos(angle), 16 + 13 * std::sin(angle));
        }
        Outline(p, QColor(210, 40, 40));
        p.drawPolygon(octagon);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 14, 12, 4));
      };
    case Tool::Help:
      return [](QPainter& p) {
        Circle(p, QColor(40, 110, 210));
        Glyph(p, QStringLiteral("?"), 20);
      };
    case Tool::About:
      return [](QPainter& p) {
        Circle(p, QColor(30, 150, 160));
        Glyph(p, QStringLiteral("i"), 20);
      };
    case Tool::Quit:
      return [](QPainter& p) {
        Outline(p, QColor(160, 110, 70));
        p.drawRect(QRectF(6, 3, 16, 26));
        Outline(p, QColor(120, 75, 40));
        p.drawPolygon(QPolygonF({{6, 3}, {16, 7}, {16, 31}, {6, 29}}));
        p.setPen(QPen(QColor(210, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(20, 16), QPointF(30, 16));
        p.drawPolyline(QPolygonF({{26, 12}, {30, 16}, {26, 20}}));
      };
  }
  return {};
}

QIcon DrawRowMark(int index);

}  // namespace

QIcon ToolIcon(Tool tool) {
  const QPixmap normal = Draw(32, ToolPainter(tool));
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(Disabled(normal), QIcon::Disabled);
  return icon;
}

QIcon TabIcon(Tab tab) {
  Painter paint;
  switch (tab) {
    case Tab::Main:
      paint = [](QPainter& p) { Tray(p); DownArrow(p, 16, 2, 23, QColor(40, 160, 70)); };
      break;
    case Tab::AppSettings:
      paint = [](QPainter& p) {
        Outline(p, QColor(130, 140, 155), 2.0);
        for (int i = 0; i < 8; ++i) {
          p.save();
          p.translate(16, 16);
          p.rotate(i * 45);
          p.drawRect(QRectF(-3, -15, 6, 8));
          p.restore();
        }
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
      };
      break;
    case Tab::Connection:
      paint = [](QPainter& p) {
        Circle(p, QColor(60, 130, 200));
        p.setPen(QPen(QColor(230, 240, 255), 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(10, 3, 12, 26));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
      };
      break;
    case Tab::HeaderInspector:
      paint = [](QPainter& p) {
        Page(p, QRectF(3, 2, 19, 25));
        p.setPen(QPen(QColor(90, 90, 90), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 22), QPointF(29, 29));
        Outline(p, QColor(200, 230, 250), 2.4);
        p.drawEllipse(QRectF(11, 11, 13, 13));
      };
      break;
    case Tab::Misc:
      paint = [](QPainter& p) {
        p.setPen(QPen(QColor(120, 125, 135), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 24), QPointF(20, 12));
        Outline(p, QColor(150, 155, 165), 1.6);
        QPainterPath head;
        head.addEllipse(QRectF(16, 3, 13, 13));
        QPainterPath notch;
        notch.addRect(QRectF(22, 1, 5, 8));
        p.drawPath(head.subtracted(notch));
      };
      break;
  }
  return QIcon(Draw(16, paint));
}

QIcon RowMark(int index) {
  // Lists of many thousands of rows share three icons. They live until the
  // process ends, so that no pixmap outlives the application object's end.
  static QIcon* const cache[3] = {new QIcon(DrawRowMark(0)), new QIcon(DrawRowMark(1)),
                                  new QIcon(DrawRowMark(2))};
  return *cache[(index == 1 || index == 2) ? index : 0];
}

namespace {
QIcon DrawRowMark(int index) {
  Painter paint;
  if (index == 1) {
    paint = [](QPainter& p) {
      Circle(p, QColor(40, 160, 70));
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({{9, 16.5}, {14, 21.5}, {23, 11}}));
    };
  } else if (index == 2) {
    paint = [](QPainter& p) {
      Circle(p, QColor(210, 45, 45));
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(11, 11), QPointF(21, 21));
      p.drawLine(QPointF(21, 11), QPointF(11, 21));
    };
  } else {
    paint = [](QPainter& p) { Page(p, QRectF(7, 3, 18, 26)); TextLines(p, 10, 12, 10, 3, 4.5); };
  }
  return QIcon(Draw(16, paint));
}
}  // namespace

QIcon SmallIcon(Small which) {
  Painter paint;
  switch (which) {
    case Small::Add:
      paint = [](QPainter& p) {
        p.setPen(QPen(QColor(40, 150, 60), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
      };
      break;
    case Small::Remove:
      paint = [](QPainter& p) {
        p.setPen(QPen(QColor(200, 40, 40), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
      };
      break;
    case Small::Skip:
      paint = [](QPainter& p) {
        Outline(p, QColor(230, 150, 30), 1.2);
        p.drawPolygon(QPolygonF({{4, 6}, {16, 16}, {4, 26}}));
        p.drawPolygon(QPolygonF({{15, 6}, {27, 16}, {15, 26}}));
        p.drawRect(QRectF(27, 6, 2, 20));
      };
      break;
    case Small::Link:
      paint = [](QPainter& p) { ChainLink(p, QColor(30, 90, 200), 3.5); };
      break;
  }
  const QPixmap normal = Draw(16, paint);
  QIcon icon(normal);
  icon.addPixmap(Disabled(normal), QIcon::Disabled);
  return icon;
}

QPixmap AppLogo(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(30, 110, 200));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  painter.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(size / 2.0, size * 0.2), QPointF(size / 2.0, size * 0.65));
  painter.drawLine(QPointF(size * 0.3, size * 0.47), QPointF(size / 2.0, size * 0.67));
  painter.drawLine(QPointF(size * 0.7, size * 0.47), QPointF(size / 2.0, size * 0.67));
  painter.drawLine(QPointF(size * 0.25, size * 0.82), QPointF(size * 0.75, size * 0.82));
  return picture;
}

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) icon.addPixmap(AppLogo(size));
  return icon;
}

}  // namespace Icons
