// Build tool: writes a program's picture at the sizes of the desktop's icon themes, as
// <folder>/<side>x<side>/apps/<name>.png for sides 16, 32, 48, 64, 128 and 256, so that the install
// step puts them into the hicolor theme.
//   quillan-icon-sizes <picture> <folder> <name>

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <picture> <folder> <name>\n", argv[0]);
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read the picture %s\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
        const QString file = QStringLiteral("%1/%2.png").arg(apps, name);
        // Square, the picture centred in it at its aspect ratio.
        QImage icon(side, side, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                                  .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                icon.setPixel(x + (side - scaled.width()) / 2, y + (side - scaled.height()) / 2, scaled.pixel(x, y));
        if (!QDir().mkpath(apps) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
