// The video panel as a target for files dropped from a file manager.
#include "app/unit1.h"

void TForm0123456789::createDropTarget() {}

void TForm0123456789::destroyDropTarget() {}
