// RuleOracle: runs the authority's two rule stylesheets (EN 16931 and KSA) with Saxon-HE over
// many invoice documents in one JVM and prints, per document, which rules failed.
//
// It is a test oracle only: the library's own rule engine is compared against what this prints
// (tools/conformance.sh, tools/compare_verdicts.py). Nothing of it ships with the library.
//
// Usage:
//   java -cp SAXON_JAR:CLASSES RuleOracle --now DATETIME --rules DIR [--jobs N] FILE... | -
//     --now    the fixed current dateTime of every transformation, with a zone offset
//              (e.g. 2025-01-01T00:00:00Z); current-dateTime() and current-date() return it and
//              its offset is the implicit timezone of zone-less dates and times.
//     --rules  folder holding CEN-EN16931-UBL.xsl and 20210819_ZATCA_E-invoice_Validation_Rules.xsl
//     --jobs   worker threads (default 1); the output order is always the input order.
//     -        read the document paths from standard input, one per line.
//
// Output (UTF-8, one record per line; lines starting with '#' are comments):
//   document PATH                      the path exactly as given (may contain spaces)
//   finding ROW SEVERITY COUNT         ROW is stage:NNN:CODE, NNN the 1-based position of the
//                                      assertion among the active assertions of that stylesheet;
//                                      SEVERITY is the SVRL flag (error or warning); COUNT how
//                                      many failed-assert elements it produced. Sorted by ROW.
//   failure STAGE ROW MESSAGE          the stylesheet of STAGE (cen or ksa; "-" when the document
//                                      could not be read at all) stopped with a dynamic error;
//                                      ROW is the assertion whose test was being evaluated, as
//                                      far as the error's line in the stylesheet tells ("-" when
//                                      it does not). That stage has no findings then.
//
// Row numbers are found by tagging every svrl:failed-assert literal of the stylesheet text
// (outside comments) with its position before compiling; the text is otherwise unchanged, so
// the line numbers of errors still point into the stylesheet file.
import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import javax.xml.transform.ErrorListener;
import javax.xml.transform.TransformerException;
import javax.xml.transform.stream.StreamSource;
import net.sf.saxon.s9api.DocumentBuilder;
import net.sf.saxon.s9api.Processor;
import net.sf.saxon.s9api.QName;
import net.sf.saxon.s9api.SaxonApiException;
import net.sf.saxon.s9api.XdmDestination;
import net.sf.saxon.s9api.XdmNode;
import net.sf.saxon.s9api.XdmNodeKind;
import net.sf.saxon.s9api.XdmSequenceIterator;
import net.sf.saxon.s9api.XsltExecutable;
import net.sf.saxon.s9api.XsltTransformer;
import net.sf.saxon.s9api.Axis;
import net.sf.saxon.trans.XPathException;
import net.sf.saxon.type.ConversionResult;
import net.sf.saxon.type.ValidationFailure;
import net.sf.saxon.value.DateTimeValue;

public final class RuleOracle {
    static final String SVRL = "http://purl.oclc.org/dsdl/svrl";
    static final String ROW_ATTRIBUTE = "zq-row";
    static final String[][] STAGES = {
        {"cen", "CEN-EN16931-UBL.xsl"},
        {"ksa", "20210819_ZATCA_E-invoice_Validation_Rules.xsl"},
    };

    /** One compiled stylesheet with the line span of each of its assertions. */
    static final class Stage {
        final String name;
        final String file;
        final String sha256;
        final XsltExecutable executable;
        final XdmNode self;  // the untagged stylesheet, for its document('') metadata lookup
        final List<Integer> templateLines = new ArrayList<>();
        final List<String> rowIds = new ArrayList<>();
        final List<int[]> rowLines = new ArrayList<>();  // {first line, last line} per row

        Stage(Processor processor, String name, File file) throws Exception {
            this.name = name;
            this.file = file.getName();
            byte[] bytes = Files.readAllBytes(file.toPath());
            this.sha256 = hex(MessageDigest.getInstance("SHA-256").digest(bytes));
            String tagged = tagAssertions(new String(bytes, StandardCharsets.UTF_8));
            StreamSource source = new StreamSource(new StringReader(tagged));
            source.setSystemId(file.toURI().toString());
            this.executable = processor.newXsltCompiler().compile(source);
            this.self = processor.newDocumentBuilder().build(file);
        }

        /** Adds zq-row="stage:NNN:CODE" to every failed-assert outside comments. */
        private String tagAssertions(String xsl) {
            final String open = "<svrl:failed-assert";
            final String close = "</svrl:failed-assert>";
            StringBuilder out = new StringBuilder(xsl.length() + 64 * 1024);
            int line = 1;
            int i = 0;
            while (i < xsl.length()) {
                if (xsl.startsWith("<!--", i)) {
                    int end = xsl.indexOf("-->", i + 4);
                    end = end < 0 ? xsl.length() : end + 3;
                    line += countLines(xsl, i, end);
                    out.append(xsl, i, end);
                    i = end;
                } else if (xsl.startsWith("<xsl:template", i)) {
                    templateLines.add(line);
                    out.append('<');
                    ++i;
                } else if (xsl.startsWith(open, i)
                           && Character.isWhitespace(xsl.charAt(i + open.length()))) {
                    int tagEnd = xsl.indexOf('>', i);
                    String head = xsl.substring(i, tagEnd);
                    int idAt = head.indexOf(" id=\"");
                    String code = head.substring(idAt + 5, head.indexOf('"', idAt + 5));
                    String row = String.format("%s:%03d:%s", name, rowIds.size() + 1, code);
                    int end = xsl.indexOf(close, i);
                    rowIds.add(row);
                    rowLines.add(new int[] {line, line + countLines(xsl, i, end)});
                    out.append(open).append(' ').append(ROW_ATTRIBUTE).append("=\"")
                       .append(row).append('"');
                    i += open.length();
                } else {
                    char c = xsl.charAt(i++);
                    if (c == '\n') ++line;
                    out.append(c);
                }
            }
            return out.toString();
        }

        /**
         * The row whose test was running at this stylesheet line, or "-": the first assertion
         * ending at or after the line, unless a new template starts before it (then the error
         * came from a part of a template that belongs to no single assertion).
         */
        String rowAtLine(int line) {
            if (line <= 0) return "-";
            for (int r = 0; r < rowLines.size(); ++r) {
                int[] span = rowLines.get(r);
                if (span[1] < line) continue;
                for (int t : templateLines) if (t > line && t < span[0]) return "-";
                return rowIds.get(r);
            }
            return "-";
        }
    }

    static int countLines(String s, int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i) if (s.charAt(i) == '\n') ++n;
        return n;
    }

    static String hex(byte[] bytes) {
        StringBuilder sb = new StringBuilder();
        for (byte b : bytes) sb.append(String.format("%02x", b & 0xff));
        return sb.toString();
    }

    static String oneLine(String s) {
        return s == null ? "" : s.replaceAll("\\s+", " ").trim();
    }

    /** Errors are reported in the output; Saxon's own listing of them on stderr is noise. */
    static final ErrorListener QUIET = new ErrorListener() {
        public void warning(TransformerException e) {}
        public void error(TransformerException e) {}
        public void fatalError(TransformerException e) {}
    };

    final Processor processor = new Processor(false);
    final List<Stage> stages = new ArrayList<>();
    DateTimeValue now;

    String runOne(String path) {
        StringBuilder out = new StringBuilder();
        out.append("document ").append(path).append('\n');
        XdmNode document;
        try {
            DocumentBuilder builder = processor.newDocumentBuilder();
            document = builder.build(new File(path));
        } catch (SaxonApiException | RuntimeException e) {
            Throwable cause = e;
            while (cause.getCause() != null) cause = cause.getCause();
            out.append("failure - - parse: ").append(oneLine(cause.getMessage())).append('\n');
            return out.toString();
        }
        for (Stage stage : stages) {
            try {
                XsltTransformer transformer = stage.executable.load();
                transformer.getUnderlyingController().setCurrentDateTime(now);
                transformer.setInitialContextNode(document);
                transformer.setErrorListener(QUIET);
                // The report header reads the stylesheet itself through document(''); hand it the
                // tree parsed once instead of parsing the file again for every document.
                transformer.setURIResolver((href, base) -> stage.self.asSource());
                XdmDestination svrl = new XdmDestination();
                transformer.setDestination(svrl);
                transformer.transform();
                out.append(findings(svrl.getXdmNode()));
            } catch (SaxonApiException e) {
                String code = e.getErrorCode() == null ? "" : e.getErrorCode().getLocalName() + " ";
                out.append("failure ").append(stage.name).append(' ')
                   .append(stage.rowAtLine(e.getLineNumber())).append(' ').append(code)
                   .append("line ").append(e.getLineNumber()).append(": ")
                   .append(oneLine(e.getMessage())).append('\n');
            } catch (XPathException | RuntimeException | StackOverflowError e) {
                out.append("failure ").append(stage.name).append(" - ")
                   .append(e.getClass().getSimpleName()).append(": ")
                   .append(oneLine(e.getMessage())).append('\n');
            }
        }
        return out.toString();
    }

    static String findings(XdmNode svrl) {
        // row id -> {severity, count}; TreeMap keeps table order (stage:NNN sorts lexically).
        TreeMap<String, Object[]> rows = new TreeMap<>();
        QName rowName = new QName(ROW_ATTRIBUTE);
        QName flagName = new QName("flag");
        XdmSequenceIterator<XdmNode> it = svrl.axisIterator(Axis.DESCENDANT);
        while (it.hasNext()) {
            XdmNode node = it.next();
            if (node.getNodeKind() != XdmNodeKind.ELEMENT) continue;
            QName name = node.getNodeName();
            if (!SVRL.equals(name.getNamespaceURI()) || !name.getLocalName().equals("failed-assert")) continue;
            String row = node.getAttributeValue(rowName);
            String flag = node.getAttributeValue(flagName);
            Object[] entry = rows.computeIfAbsent(row == null ? "?" : row,
                                                  k -> new Object[] {flag == null ? "?" : flag, 0});
            entry[1] = (Integer) entry[1] + 1;
        }
        StringBuilder out = new StringBuilder();
        rows.forEach((row, entry) -> out.append("finding ").append(row).append(' ')
                                        .append(entry[0]).append(' ').append(entry[1]).append('\n'));
        return out.toString();
    }

    static void usage(String why) {
        System.err.println("RuleOracle: " + why);
        System.err.println("usage: RuleOracle --now DATETIME --rules DIR [--jobs N] FILE... | -");
        System.exit(2);
    }

    public static void main(String[] args) throws Exception {
        long started = System.nanoTime();
        String nowText = null;
        String rulesDir = null;
        int jobs = 1;
        List<String> paths = new ArrayList<>();
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("--now") && i + 1 < args.length) nowText = args[++i];
            else if (a.equals("--rules") && i + 1 < args.length) rulesDir = args[++i];
            else if (a.equals("--jobs") && i + 1 < args.length) jobs = Integer.parseInt(args[++i]);
            else if (a.equals("-")) {
                BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
                for (String line; (line = in.readLine()) != null; ) if (!line.isEmpty()) paths.add(line);
            } else if (a.startsWith("--")) usage("unknown option " + a);
            else paths.add(a);
        }
        if (nowText == null) usage("--now is required");
        if (rulesDir == null) usage("--rules is required");

        RuleOracle oracle = new RuleOracle();
        oracle.processor.getUnderlyingConfiguration().setErrorListener(QUIET);
        ConversionResult parsed = DateTimeValue.makeDateTimeValue(
            nowText, oracle.processor.getUnderlyingConfiguration().getConversionRules());
        if (parsed instanceof ValidationFailure) usage("--now is no xs:dateTime: " + nowText);
        oracle.now = (DateTimeValue) parsed.asAtomic();
        if (!oracle.now.hasTimezone()) usage("--now needs a zone offset: " + nowText);

        PrintStream out = new PrintStream(System.out, false, "UTF-8");
        out.println("# zerqana rule verdicts 1");
        out.println("# evaluated-at " + nowText);
        out.println("# engine Saxon-HE " + oracle.processor.getSaxonProductVersion());
        for (String[] s : STAGES) {
            Stage stage = new Stage(oracle.processor, s[0], new File(rulesDir, s[1]));
            oracle.stages.add(stage);
            out.println("# rules " + stage.name + " " + stage.file + " sha256 " + stage.sha256
                        + " assertions " + stage.rowIds.size());
        }

        // Saxon fills its table of Unicode block names on first use, unsafely when several
        // workers get there together: one of them may then refuse \p{IsBasicLatin} in a
        // pattern taken from the document as an unknown block. Filling it here, before the
        // workers start, keeps every verdict independent of --jobs.
        oracle.processor.newXPathCompiler().evaluate("matches('a', '\\p{IsBasicLatin}')", null);

        long compiled = System.nanoTime();
        ExecutorService pool = Executors.newFixedThreadPool(Math.max(1, jobs));
        List<Future<String>> results = new ArrayList<>();
        for (String p : paths) results.add(pool.submit(() -> oracle.runOne(p)));
        for (Future<String> f : results) out.print(f.get());
        pool.shutdown();
        out.flush();
        long done = System.nanoTime();
        System.err.printf("RuleOracle: stylesheets compiled in %d ms; %d documents in %d ms (%d thread%s)%n",
                          (compiled - started) / 1000000, paths.size(), (done - compiled) / 1000000,
                          Math.max(1, jobs), jobs > 1 ? "s" : "");
    }
}
