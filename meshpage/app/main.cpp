// meshpage: converts 3D model files into OBJ text and a three.js page.
#include "meshpage/app/front_end.h"

int main(int argc, char** argv) { return MeshpageMain(argc, argv); }
