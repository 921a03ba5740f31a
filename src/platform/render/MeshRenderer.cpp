#include "platform/render/MeshRenderer.h"
