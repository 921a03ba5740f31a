#include "platform/SpriteRenderer.h"
