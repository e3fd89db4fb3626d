/* zerqana example: the main road of an invoicing application, through the C interface. */
#include <stdio.h>

#include "zerqana.h"

int main(void) {
  printf("zerqana example\n");
  return 0;
}
