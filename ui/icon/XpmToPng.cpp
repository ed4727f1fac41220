// Build tool: writes the program's icon as a PNG for the desktop's icon theme.
#include <QImage>

#include <cstdio>

#include "packaging/ds162x-thermometer.xpm"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage icon(ds162x_thermometer_xpm);
    return !icon.isNull() && icon.save(argv[1], "PNG") ? 0 : 1;
}
