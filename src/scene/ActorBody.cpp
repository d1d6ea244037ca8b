#include "scene/ActorBody.h"

ActorBody::ActorBody(Matrix4* worldMatrixOfEntity) : worldMatrix(worldMatrixOfEntity) {}
