/*
 * Include guard around an enum whose only entry is a placeholder id of zero.
 */
#ifndef OQPXVANTOREL_H__
#define OQPXVANTOREL_H__
enum
{
  OQPXVantorel_dummy = 0
};
#endif
