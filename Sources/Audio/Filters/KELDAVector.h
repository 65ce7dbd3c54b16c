#pragma once
// Element-wise vector blocks over a call record: for i = 0 ... count-1,
// d = arg0 (destination), a1 ... a4 = arg1 ... arg4, c the scalar. A count
// below 1 changes nothing. Inputs may be the destination itself or overlap
// it anywhere: results are always those of the element-by-element
// definitions in index order. Steps of two elements are taken only where no
// input overlaps the destination other than exactly.

#include "Sources/Audio/Graph/KELDAContext.h"

namespace zan {

void blockCopy(CKELDACall* call);                 // a1[i]
void blockAddScalar(CKELDACall* call);            // a1[i] + c
void blockAddRefInPlace(CKELDACall* call);        // d[i] + a1[0]
void blockAdd2(CKELDACall* call);                 // a2[i] + a1[i]
void blockAddInPlace(CKELDACall* call);           // d[i] + a1[i]
void blockAdd3(CKELDACall* call);                 // (a2[i] + a1[i]) + a3[i]
void blockAdd4(CKELDACall* call);                 // ((a2[i] + a1[i]) + a3[i]) + a4[i]
void blockMulScalarAdd(CKELDACall* call);         // a1[i] c + a2[i]
void blockMulScalarAccumulate(CKELDACall* call);  // a1[i] c + d[i]
void blockSub(CKELDACall* call);                  // a1[i] - a2[i]
void blockMax2(CKELDACall* call);                 // a1[i] > a2[i] ? a1[i] : a2[i]
void blockMaxInPlace(CKELDACall* call);           // a1[i] > d[i] ? a1[i] : d[i]
void blockMax3(CKELDACall* call);                 // max2(max2(a1, a2), a3)
void blockMax4(CKELDACall* call);                 // max2(max2(max2(a1, a2), a3), a4)
void blockMin2(CKELDACall* call);                 // a1[i] < a2[i] ? a1[i] : a2[i]
void blockMin3(CKELDACall* call);                 // min2(min2(a1, a2), a3)
void blockMin4(CKELDACall* call);                 // min2(min2(min2(a1, a2), a3), a4)
void blockLerpScalar(CKELDACall* call);           // (a1[i] - a2[i]) c + a2[i]
void blockMixRef(CKELDACall* call);               // a1[i] a3[0] + a2[i] a3[1]
void blockLerp(CKELDACall* call);                 // (a1[i] - a2[i]) a3[i] + a2[i]
void blockLerpScaled(CKELDACall* call);           // ((a1[i] - a2[i]) a3[i] + a2[i]) c
void blockAdd2Scaled(CKELDACall* call);           // (a2[i] + a1[i]) c
void blockAdd3Scaled(CKELDACall* call);           // ((a2[i] + a1[i]) + a3[i]) c
void blockMulScalar(CKELDACall* call);            // a1[i] c
void blockMulScalarInPlace(CKELDACall* call);     // d[i] c
void blockMul(CKELDACall* call);                  // a2[i] a1[i]
void blockMulInPlace(CKELDACall* call);           // d[i] a1[i]
void blockMulAccumulate(CKELDACall* call);        // d[i] + a2[i] a1[i]
void blockDiv(CKELDACall* call);                  // a1[i] / a2[i]
void blockAbs(CKELDACall* call);                  // |a1[i]|, sign bit cleared
void blockSqrt(CKELDACall* call);                 // sqrt(a1[i])
void blockZero(CKELDACall* call);                 // 0.0
void blockFill(CKELDACall* call);                 // c
void blockFillRef(CKELDACall* call);              // a1[0]
void blockClamp(CKELDACall* call);                // c when a1[i] > c or NaN, -c when below -c, else a1[i]

} // namespace zan
