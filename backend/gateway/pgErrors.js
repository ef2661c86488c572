'use strict';
// Database errors as the REST protocol answers them: the error's code, message, details and hint in
// the body, and a status by its class.

function statusOf(code, role) {
  if (!code) return 500;
  if (code === '42501') return role === 'anon' ? 401 : 403;
  if (code === '23505' || code === '23503') return 409;
  if (code === '25006') return 405;
  if (code === 'P0001' || code === '22023') return 400;
  if (code === 'P0002') return 404;
  if (code === '42883' || code === '42P01') return 404;
  if (code === '57014') return 500;
  if (code === '40001' || code === '40P01') return 409;
  if (code.startsWith('53') || code === '57P01' || code === '57P03') return 503;
  if (code.startsWith('08')) return 503;
  if (code.startsWith('22') || code.startsWith('23') || code.startsWith('42')) return 400;
  if (code.startsWith('28')) return 403;
  return 500;
}

function errorBody(err) {
  return {
    code: err.code ?? 'PGRST000',
    details: err.detail ?? null,
    hint: err.hint ?? null,
    message: err.message ?? 'database error',
  };
}

module.exports = { statusOf, errorBody };
