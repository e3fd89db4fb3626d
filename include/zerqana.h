/*
 * zerqana: Saudi e-invoicing (ZATCA) for point-of-sale, accounting and billing software.
 *
 * The umbrella header of the C interface. Each area has a header of its own under
 * zerqana/; include this one.
 */
#ifndef ZERQANA_H
#define ZERQANA_H

#endif /* ZERQANA_H */
