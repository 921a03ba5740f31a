#include "platform/MeshRenderer.h"
