#include <vornelt/math.hpp>

namespace Vornelt {

void MultiplyMatrix(const D3DMatrix &a, const D3DMatrix &b, D3DMatrix &out) {
    // Into a temporary first: the output may be one of the inputs.
    D3DMatrix product;
    for(int i = 0; i < 4; i++) {
        for(int j = 0; j < 4; j++) {
            product.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    out = product;
}

void CreateTranslationMatrix(D3DMatrix &out, float x, float y, float z) {
    out = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

void CreateScalingMatrix(D3DMatrix &out, float x, float y, float z) {
    out = {{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
}

} // namespace Vornelt
