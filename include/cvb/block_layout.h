/* The convergence area and the descriptor table of a convergence block's
 * record (cvb/host.h describes the record): the host writes them, the
 * report writers read them, both through these names. C and C++. */
#ifndef CVB_BLOCK_LAYOUT_H
#define CVB_BLOCK_LAYOUT_H

#include <stdint.h>

#include "cvb/host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Words w_j of the convergence area at S (w_j = HDM_POOL(S + j)). */
#define HDM_CNV_PAD 1        /* w1: half the padding before the descriptor table */
#define HDM_CNV_W2 2         /* w2, w3, w8, w12, w19, w22, w24: lists this host  */
#define HDM_CNV_W3 3         /*   does not keep (0); the table's offset counts   */
#define HDM_CNV_NTEAR 7      /*   them all the same                              */
#define HDM_CNV_W8 8
#define HDM_CNV_W12 12
#define HDM_CNV_NOREAL4 16   /* w16: 0, no stored fourth real of constraint rows */
#define HDM_CNV_W19 19
#define HDM_CNV_W22 22
#define HDM_CNV_W24 24
#define HDM_CNV_OWNID 28     /* w28: the block's own id                          */
#define HDM_CNV_NCALC 44     /* w44: the calculator tears among the w7           */
#define HDM_CNV_NDEF 47      /* w47: the defined variables                       */
#define HDM_CNV_DEFROWS 48   /* w48: offset of their rows; the word before holds */
                             /*      the base of their values in the real record */
#define HDM_CNV_NDEF2 49     /* w49: 0, counted with w47                         */
#define HDM_CNV_NAMED 49     /* the named words; the lists follow them           */

/* The descriptor table at T: HDM_DSC_WIDTH words per variable i ... */
#define HDM_DSC_WIDTH 3
#define HDM_DSC_ENTRY 1      /* its index in the block's variable entries        */
#define HDM_DSC_SUBSTREAM 2  /* its substream number (IMISS: none)               */
#define HDM_DSC_GROUP 3      /* offset c of its identifier group (0: none)       */
/* ... then, from T + 3N, the identifier groups: the one at offset c holds */
#define HDM_GRP_WIDTH 7
#define HDM_GRP_COMPONENT 1  /* component ID (2 words)                           */
#define HDM_GRP_ATTRIBUTE 3  /* attribute (2 words)                              */
#define HDM_GRP_ELEMENT 5    /* element (2 words)                                */
#define HDM_GRP_UCLASS 7     /* unit class                                       */

/* The report-header vector: slots 6 and 7 the block ID of the page
 * headings. */
#define HRP_HDR_BLOCKID 6

/* w_j of the area whose word S is `area` (area[j] = w_j). */
static inline int64_t cvb_conv_word(const cvb_word* area, int64_t j) { return area[j].i; }

/* T - S: the descriptor table follows the area's lists, for a block of
 * NENT variable entries, NDEC varied variables, N variables, NCON specs. */
static inline int64_t cvb_descriptor_offset(const cvb_word* area, int64_t NENT, int64_t NDEC, int64_t N,
                                            int64_t NCON) {
  const int64_t w2 = area[HDM_CNV_W2].i, w3 = area[HDM_CNV_W3].i, w8 = area[HDM_CNV_W8].i;
  return 2 * area[HDM_CNV_PAD].i + area[HDM_CNV_W24].i + area[HDM_CNV_W22].i + area[HDM_CNV_W12].i +
         area[HDM_CNV_W19].i + w3 + area[HDM_CNV_NTEAR].i + 4 * w8 + (w3 + w8) * w2 + w2 + NENT + NDEC + N + NCON;
}

/* Word k of variable i's descriptor, as an offset from T. */
static inline int64_t cvb_descriptor_word(int64_t i, int64_t k) { return HDM_DSC_WIDTH * (i - 1) + k - 1; }

/* Word k of the identifier group at offset c, as an offset from T, in a
 * table of N variables. */
static inline int64_t cvb_group_word(int64_t N, int64_t c, int64_t k) { return HDM_DSC_WIDTH * N + c + k - 1; }

#ifdef __cplusplus
}
#endif

#endif /* CVB_BLOCK_LAYOUT_H */
