/* Spreadsheet export benchmark, raw side: the same cells written straight
 * through libxlsxwriter from C, as a C programmer would for a large sheet
 * (constant-memory mode), the same two sheets ("Relatório" with the data and
 * an empty one) and the same date formats.
 *
 *   raw_xlsxwriter CELLS.tsv OUT.xlsx
 *
 * The cells are read into memory first (not timed).  Prints one line:
 *   rows=N cpu_seconds=S peak_kb=P
 */
#include <xlsxwriter.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* One parsed field. `text` points into the file buffer, so that buffer must outlive the cells;
   `number` is 0 for columns of type 's'. */
struct cell {
    double number;
    const char *text;
};

/* CPU time of the whole process, so waiting on the disk doesn't count towards the result. */
static double cpu_seconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

/* Looks up a "key: value kB" line: `n + 1` skips the key and its colon, and atol skips the blanks
   and stops before the unit. Gives 0 if the file can't be opened or the key isn't found. */
static long status_kb(const char *key)
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long v = 0;
    size_t n = strlen(key);
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0) v = atol(line + n + 1);
    if (f) fclose(f);
    return v;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: raw_xlsxwriter CELLS.tsv OUT.xlsx\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 2;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *buf = malloc((size_t)size + 1);
    if (fread(buf, 1, (size_t)size, f) != (size_t)size) return 2;
    buf[size] = 0;
    fclose(f);

    /* Line 1: types; line 2: titles; then the rows. */
    size_t lines = 0, fields = 1;
    /* Rows are counted by their newline, so text after the last newline is not read as a row. */
    for (char *p = buf; *p; ++p)
        if (*p == '\n') ++lines;
    for (char *p = buf; *p && *p != '\n'; ++p)
        if (*p == '\t') ++fields;
    if (lines < 2) {
        fprintf(stderr, "no cells in %s\n", argv[1]);
        return 2;
    }
    /* The types and titles lines are not data: 5 newlines give 3 rows. */
    size_t rows = lines - 2;
    char *types = malloc(fields);
    const char **titles = malloc(fields * sizeof *titles);
    struct cell *cells = malloc(rows * fields * sizeof *cells);
    char *p = buf;
    for (size_t line = 0; line < lines; ++line) {
        for (size_t c = 0; c < fields; ++c) {
            char *start = p;
            while (*p != '\t' && *p != '\n') ++p;
            *p++ = 0;
            if (line == 0) types[c] = start[0];
            else if (line == 1) titles[c] = start;
            else {
                struct cell *x = &cells[(line - 2) * fields + c];
                x->text = start;
                x->number = types[c] == 's' ? 0 : strtod(start, NULL);
            }
        }
    }

    double c0 = cpu_seconds();
    /* Constant-memory mode flushes a row once a later one begins, so cells must be written in row
       order, as the loops below do. */
    lxw_workbook_options opts = {.constant_memory = LXW_TRUE, .tmpdir = NULL, .use_zip64 = LXW_FALSE};
    lxw_workbook *wb = workbook_new_opt(argv[2], &opts);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *date_time = workbook_add_format(wb);
    format_set_num_format(date_time, "dd/mm/yyyy hh:mm:ss");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Relatório");
    workbook_add_worksheet(wb, "Sheet2");
    for (size_t c = 0; c < fields; ++c) worksheet_write_string(ws, 0, (lxw_col_t)c, titles[c], NULL);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < fields; ++c) {
            const struct cell *x = &cells[r * fields + c];
            /* Sheet row 0 holds the titles. */
            lxw_row_t row = (lxw_row_t)(r + 1);
            switch (types[c]) {
            case 's':
                /* Empty text leaves no cell at all, while a zero number is still written. */
                if (x->text[0]) worksheet_write_string(ws, row, (lxw_col_t)c, x->text, NULL);
                break;
            case 'd': {
                /* Rounds to whole seconds before testing for a time of day, so floating-point
                   noise doesn't show as one. 45000.5 leaves 43200 seconds and gets the date-time
                   format; 45000.999999 rounds up to a full day and gets the plain date. */
                double secs = x->number * 86400.0;
                int timed = fmod(floor(secs + 0.5), 86400.0) != 0;
                worksheet_write_number(ws, row, (lxw_col_t)c, x->number, timed ? date_time : date);
                break;
            }
            default:
                worksheet_write_number(ws, row, (lxw_col_t)c, x->number, NULL);
            }
        }
    }
    /* Closing assembles and writes the file, so it belongs inside the timed span. */
    if (workbook_close(wb) != LXW_NO_ERROR) return 1;
    double cpu = cpu_seconds() - c0;
    /* The peak covers the whole process, including the cells loaded before timing began. */
    printf("rows=%zu cpu_seconds=%.4f peak_kb=%ld\n", rows, cpu, status_kb("VmHWM"));
    return 0;
}
